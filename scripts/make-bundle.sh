#!/usr/bin/env bash
# Assembles a bundle: make-bundle.sh EXECUTABLE APP_SOURCE BUNDLE
# The bundle is rebuilt from scratch, so files removed from app/ vanish too.
set -euo pipefail
exe=$1 app=$2 bundle=$3
rm -rf "$bundle"
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/Resources"
cp "$exe" "$bundle/Contents/MacOS/VorkantaVux"
cp -a "$app" "$bundle/Contents/Resources/app"
cat > "$bundle/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleName</key><string>Vorkanta Vux</string>
  <key>CFBundleDisplayName</key><string>Vorkanta Vux</string>
  <key>CFBundleIdentifier</key><string>app.vorkantavux.launcher</string>
  <key>CFBundleExecutable</key><string>VorkantaVux</string>
  <key>CFBundlePackageType</key><string>APPL</string>
  <key>CFBundleShortVersionString</key><string>$(cat "$app/VERSION" 2>/dev/null || echo 0)</string>
  <key>LSMinimumSystemVersion</key><string>12.0</string>
  <key>NSHighResolutionCapable</key><true/>
</dict>
</plist>
PLIST
