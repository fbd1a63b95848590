/*
 * The start-to-page baseline: what any launcher must do at the least. Starts
 * PHP's built-in server on the development application, polls its port every
 * millisecond, and opens a bare WebKitGTK window on the kiosk page.
 *   baseline_window PHP APP_DIR PORT DATA_DIR
 */
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

extern char **environ;
static pid_t php_pid;

static void stop(int sig) {
  (void)sig;
  if (php_pid > 0) kill(php_pid, SIGKILL);
  _exit(0);
}

static int port_open(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {.sin_family = AF_INET, .sin_port = htons(port)};
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int ok = connect(fd, (struct sockaddr *)&a, sizeof a) == 0;
  close(fd);
  return ok;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s PHP APP_DIR PORT DATA_DIR\n", argv[0]);
    return 2;
  }
  const char *php = argv[1], *app = argv[2], *data = argv[4];
  int port = atoi(argv[3]);
  char listen[64], docroot[4096], router[4096], url[128], env_data[4200];
  snprintf(listen, sizeof listen, "127.0.0.1:%d", port);
  snprintf(docroot, sizeof docroot, "%s/public", app);
  snprintf(router, sizeof router, "%s/public/router.php", app);
  snprintf(url, sizeof url, "http://127.0.0.1:%d/kiosk", port);
  snprintf(env_data, sizeof env_data, "VUX_DATA_DIR=%s", data);
  signal(SIGTERM, stop);

  setenv("VUX_KIOSK", "1", 1);
  setenv("VUX_DEVICE_ID", "baseline", 1);
  setenv("VUX_DEVICE_NAME", "baseline", 1);
  putenv(env_data);
  if (chdir(app) != 0) return 1;
  char *args[] = {(char *)"php", (char *)"-S", listen, (char *)"-t", docroot, router, NULL};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
  if (posix_spawn(&php_pid, php, &fa, NULL, args, environ) != 0) return 1;

  struct timespec ms = {0, 1000000};
  for (int i = 0; i < 12000 && !port_open(port); i++) nanosleep(&ms, NULL);

  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  /* The launcher's window takes the screen's size: so does this one, so that
   * both draw the same number of pixels. */
  GdkRectangle screen = {0, 0, 1440, 900};
  GdkMonitor *monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
  if (!monitor) monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  if (monitor) gdk_monitor_get_geometry(monitor, &screen);
  gtk_window_set_default_size(GTK_WINDOW(window), screen.width, screen.height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_main();
  stop(0);
  return 0;
}
