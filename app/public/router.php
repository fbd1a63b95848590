<?php
// Every request to PHP's built-in server passes here first. Files under
// public/ are served as they are; the rest is routed below.
declare(strict_types=1);

require __DIR__ . '/../src/app.php';

$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
$path = is_string($path) ? rawurldecode($path) : '/';
if ($path !== '/') {
    $path = rtrim($path, '/');
}

$file = realpath(__DIR__ . $path);
if ($path !== '/' && $file !== false && is_file($file) && str_starts_with($file, __DIR__ . '/')) {
    return false;
}

foreach (PAGES as $name => $page) {
    if ($path === $page['path']) {
        require __DIR__ . '/../src/page.php';
        renderPage($name);
        return true;
    }
}

switch ($path) {
    case '/':
        header('Location: /kiosk', true, 302);
        return true;
    case '/studio':
        header('Location: /studio/login', true, 302);
        return true;
    case '/report':
        handlePost('handleReport');
        return true;
    case '/exit':
        handlePost('handleExit');
        return true;
}

require __DIR__ . '/../src/page.php';
renderNotFound($path);
return true;
