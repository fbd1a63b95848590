<?php
// Shared by the router and the pages: what the launcher handed the server,
// and the two small things the page may ask it to write.
declare(strict_types=1);

const PAGES = [
    'kiosk' => [
        'path' => '/kiosk',
        'label' => 'Kiosk',
        'title' => 'Λειτουργία Kiosk',
        'lead' => 'Η εφαρμογή τρέχει σε πλήρη οθόνη, όπως στο σημείο εξυπηρέτησης.',
    ],
    'web' => [
        'path' => '/web',
        'label' => 'Online',
        'title' => 'Λειτουργία Online',
        'lead' => 'Η εφαρμογή τρέχει σε παράθυρο, όπως την ανοίγει ο χρήστης από τον υπολογιστή του.',
    ],
    'studio' => [
        'path' => '/studio/login',
        'label' => 'Studio',
        'title' => 'Studio — Σύνδεση',
        'lead' => 'Η είσοδος του Studio, για όσους ετοιμάζουν το περιεχόμενο της εφαρμογής.',
    ],
];

function h(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

function env(string $name): string
{
    $value = getenv($name);
    return $value === false ? '' : $value;
}

function appVersion(): string
{
    $text = @file_get_contents(__DIR__ . '/../VERSION');
    $text = $text === false ? '' : trim($text);
    return $text === '' ? '—' : $text;
}

// The launcher's data directory; empty when the server was started by hand.
function dataDir(): string
{
    return env('VUX_DATA_DIR');
}

// Only the page itself may post: a page of another origin, opened in some
// browser on this machine, must not close the application or write reports.
function fromOwnPage(): bool
{
    $host = $_SERVER['HTTP_HOST'] ?? '';
    if (!preg_match('/^(127\.0\.0\.1|localhost):\d+$/', $host)) {
        return false;
    }
    $origin = $_SERVER['HTTP_ORIGIN'] ?? '';
    return $origin === '' || $origin === 'http://' . $host;
}

function reply(int $status, string $text = ''): void
{
    http_response_code($status);
    if ($text !== '') {
        header('Content-Type: text/plain; charset=utf-8');
        echo $text;
    }
}

// POST /report: one JSON object from the page, appended as one line to
// reports.log in the data directory, with the time it arrived.
function handleReport(): void
{
    $body = file_get_contents('php://input');
    if ($body === false || strlen($body) > 65536) {
        reply(413, 'Πολύ μεγάλη αναφορά.');
        return;
    }
    $event = json_decode($body, true);
    if (!is_array($event) || array_is_list($event)) {
        reply(400, 'Η αναφορά πρέπει να είναι αντικείμενο JSON.');
        return;
    }
    $line = json_encode(['time' => (new DateTimeImmutable())->format('Y-m-d\TH:i:s.vP')] + $event,
        JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
    if ($line === false || @file_put_contents(dataDir() . '/reports.log', $line . "\n", FILE_APPEND | LOCK_EX) === false) {
        reply(500, 'Δεν γράφτηκε η αναφορά.');
        return;
    }
    reply(204);
}

// POST /exit: the launcher closes the window once exit.flag appears.
function handleExit(): void
{
    if (@touch(dataDir() . '/exit.flag') === false) {
        reply(500, 'Δεν δημιουργήθηκε το exit.flag.');
        return;
    }
    reply(204);
}

function handlePost(string $action): void
{
    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
        header('Allow: POST');
        reply(405, 'Μόνο POST.');
    } elseif (!fromOwnPage()) {
        reply(403, 'Μόνο από τη σελίδα της εφαρμογής.');
    } elseif (dataDir() === '') {
        reply(503, 'Ο διακομιστής δεν ξεκίνησε από την εφαρμογή: δεν υπάρχει φάκελος δεδομένων.');
    } else {
        $action();
    }
}
