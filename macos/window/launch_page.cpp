/*
 * Maps the launch mode to the window title and start page; kiosk's case falls through past the
 * switch, so any mode not named there also gets the version title and "kiosk".
 */
#include "window/launch_page.h"

#include "update/version.h"

std::string windowTitle(LaunchMode mode, const std::string& webAppDir) {
  switch (mode) {
    case LaunchMode::web:
      return "Vorkanta Vux \u2014 Online";
    case LaunchMode::studio:
      return "Vorkanta Vux \u2014 Studio";
    case LaunchMode::kiosk:
      break;
  }
  return "Vorkanta Vux " + localVersion(webAppDir);
}

std::string startPage(LaunchMode mode, const std::string& baseUrl) {
  switch (mode) {
    case LaunchMode::web:
      return baseUrl + "web";
    case LaunchMode::studio:
      return baseUrl + "studio/login";
    case LaunchMode::kiosk:
      break;
  }
  return baseUrl + "kiosk";
}
