/*
 * Loaded with LD_PRELOAD into the launcher and the baseline during the
 * start-to-page benchmark. Appends "event monotonic_ns" lines to the file
 * named by BENCH_TRACE for the moments the driver cannot see from outside:
 * the PHP server's start, the first accepted connection to it, and the
 * moment the web view is told to load the page.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static void mark(const char *event) {
  const char *path = getenv("BENCH_TRACE");
  if (!path) return;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  FILE *f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s %lld\n", event, (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
  fclose(f);
}

static int is_php(const char *file) {
  const char *base = strrchr(file, '/');
  base = base ? base + 1 : file;
  return strcmp(base, "php") == 0;
}

typedef int (*spawn_fn)(pid_t *, const char *, const posix_spawn_file_actions_t *,
                        const posix_spawnattr_t *, char *const[], char *const[]);

int posix_spawnp(pid_t *pid, const char *file, const posix_spawn_file_actions_t *fa,
                 const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
  static spawn_fn real;
  if (!real) real = (spawn_fn)dlsym(RTLD_NEXT, "posix_spawnp");
  if (is_php(file)) mark("php-spawn");
  return real(pid, file, fa, attr, argv, envp);
}

int posix_spawn(pid_t *pid, const char *file, const posix_spawn_file_actions_t *fa,
                const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
  static spawn_fn real;
  if (!real) real = (spawn_fn)dlsym(RTLD_NEXT, "posix_spawn");
  if (is_php(file)) mark("php-spawn");
  return real(pid, file, fa, attr, argv, envp);
}

static int ready_marked;

/* The readiness probes: the first connection to the server's port that is
 * accepted. Non-blocking connects finish later; their success is seen by the
 * caller through poll/getsockopt, so those are traced too. */
static int watched_fd = -1;

typedef int (*connect_fn)(int, const struct sockaddr *, socklen_t);
int connect(int fd, const struct sockaddr *addr, socklen_t len) {
  static connect_fn real;
  if (!real) real = (connect_fn)dlsym(RTLD_NEXT, "connect");
  int rc = real(fd, addr, len);
  int saved = errno;
  if (!ready_marked && addr && addr->sa_family == AF_INET) {
    const struct sockaddr_in *in = (const struct sockaddr_in *)addr;
    int port = ntohs(in->sin_port);
    if (port == 8091 || port == 8094 || port == 8096 || port == 8098) {
      if (rc == 0) {
        ready_marked = 1;
        mark("php-ready");
      } else if (saved == EINPROGRESS) {
        watched_fd = fd;
      }
    }
  }
  errno = saved;
  return rc;
}

typedef int (*getsockopt_fn)(int, int, int, void *, socklen_t *);
int getsockopt(int fd, int level, int name, void *value, socklen_t *len) {
  static getsockopt_fn real;
  if (!real) real = (getsockopt_fn)dlsym(RTLD_NEXT, "getsockopt");
  int rc = real(fd, level, name, value, len);
  if (!ready_marked && fd == watched_fd && level == SOL_SOCKET && name == SO_ERROR && rc == 0 &&
      value && *(int *)value == 0) {
    ready_marked = 1;
    mark("php-ready");
  }
  return rc;
}

typedef void (*load_uri_fn)(void *, const char *);
void webkit_web_view_load_uri(void *view, const char *uri) {
  static load_uri_fn real;
  if (!real) real = (load_uri_fn)dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  mark("navigate");
  real(view, uri);
}
