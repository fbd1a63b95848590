<?php
// The application starts at the kiosk page; the router serves every page.
header('Location: /kiosk', true, 302);
