<?php
// The three start pages share one layout: which page this is, the device the
// server was given, and the native functions of the window.
declare(strict_types=1);

function renderHead(string $title, string $page): void
{
    ?>
<!doctype html>
<html lang="el" data-page="<?= h($page) ?>">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title><?= h($title) ?> · Vorkanta Vux</title>
<link rel="stylesheet" href="/assets/app.css">
</head>
<body>
<header class="bar">
  <a class="brand" href="/kiosk"><span class="mark" aria-hidden="true">V</span>Vorkanta Vux</a>
  <nav>
    <?php foreach (PAGES as $name => $p): ?>
      <a href="<?= h($p['path']) ?>"<?= $name === $page ? ' aria-current="page"' : '' ?>><?= h($p['label']) ?></a>
    <?php endforeach ?>
  </nav>
  <span class="version" title="Έκδοση">v<?= h(appVersion()) ?></span>
</header>
<?php
}

function renderPage(string $name): void
{
    $page = PAGES[$name];
    $deviceName = env('VUX_DEVICE_NAME');
    $deviceId = env('VUX_DEVICE_ID');
    header('Content-Type: text/html; charset=utf-8');
    header('Cache-Control: no-store');
    renderHead($page['title'], $name);
    ?>
<main>
  <section class="hero">
    <p class="eyebrow"><?= h($page['label']) ?></p>
    <h1 id="page-title"><?= h($page['title']) ?></h1>
    <p class="lead"><?= h($page['lead']) ?></p>
  </section>

  <section class="card device" aria-labelledby="device-title">
    <h2 id="device-title">Συσκευή</h2>
    <dl>
      <dt>Όνομα</dt>
      <dd id="device-name"><?= $deviceName === '' ? '<em>άγνωστο</em>' : h($deviceName) ?></dd>
      <dt>Αναγνωριστικό</dt>
      <dd id="device-id" class="mono"><?= $deviceId === '' ? '<em>άγνωστο</em>' : h($deviceId) ?></dd>
      <dt>Δεδομένα</dt>
      <dd id="data-dir" class="mono"><?= dataDir() === '' ? '<em>—</em>' : h(dataDir()) ?></dd>
    </dl>
  </section>

  <p class="notice" id="no-bridge" hidden>Οι λειτουργίες του υπολογιστή είναι διαθέσιμες μόνο μέσα στο παράθυρο της εφαρμογής.</p>

  <section class="tools">
    <article class="card tool">
      <h2>Φάκελος</h2>
      <p>Διάλεξε έναν φάκελο του υπολογιστή.</p>
      <label for="folder-start">Ξεκίνα από</label>
      <input id="folder-start" type="text" placeholder="π.χ. /Users/…/Pictures" autocomplete="off" spellcheck="false">
      <button type="button" data-native="browseFolder" id="browse-folder">Επιλογή φακέλου</button>
      <output id="folder-result" class="result" aria-live="polite"></output>
    </article>

    <article class="card tool">
      <h2>Φωτογραφίες</h2>
      <p>Διάλεξε μία ή περισσότερες φωτογραφίες (JPEG, PNG, WebP).</p>
      <button type="button" data-native="pickImages" id="pick-images">Διάλεξε φωτογραφίες</button>
      <output id="images-result" class="result" aria-live="polite"></output>
      <ol id="images-list" class="paths"></ol>
    </article>

    <article class="card tool">
      <h2>Εκτυπωτές</h2>
      <p>Άνοιξε τις ρυθμίσεις εκτυπωτών του συστήματος για να προσθέσεις εκτυπωτή.</p>
      <button type="button" data-native="addPrinter" id="add-printer">Ρυθμίσεις εκτυπωτών</button>
      <output id="printer-result" class="result" aria-live="polite"></output>
    </article>
  </section>

  <section class="leave">
    <button type="button" class="danger" id="exit">Έξοδος από την εφαρμογή</button>
    <output id="exit-result" class="result" aria-live="polite"></output>
  </section>
</main>
<footer>Vorkanta Vux <?= h(appVersion()) ?> · <?= h($page['path']) ?></footer>
<script src="/assets/app.js"></script>
</body>
</html>
<?php
}

function renderNotFound(string $path): void
{
    http_response_code(404);
    header('Content-Type: text/html; charset=utf-8');
    renderHead('Δεν βρέθηκε', '');
    ?>
<main>
  <section class="hero">
    <p class="eyebrow">404</p>
    <h1>Η σελίδα δεν βρέθηκε</h1>
    <p class="lead">Δεν υπάρχει σελίδα <code><?= h($path) ?></code>. Επίστρεψε στην <a href="/kiosk">αρχική</a>.</p>
  </section>
</main>
</body>
</html>
<?php
}
