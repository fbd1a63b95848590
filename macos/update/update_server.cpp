// Only this file reads the build's update settings, so a test build can
// link its own copy of it with a local server instead.
#include "update/update_server.h"

UpdateServer updateServer() { return UpdateServer{VUX_UPDATE_BASE_URL, VUX_UPDATE_CA_FILE}; }
