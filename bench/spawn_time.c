/* Times commands from their spawn to their exit, with nothing around them.
 *
 *   spawn_time ROUNDS COMMANDS
 *
 * COMMANDS is a file of one command a line: a label, then the words of the
 * command, separated by tabs. Words of the form NAME=VALUE before the
 * program set the command's environment (on top of this one's). Each
 * command runs with standard input and output on /dev/null; its standard
 * error is kept. The commands take turns: round 1 runs each once in the
 * order given, then round 2, and so on, so that all of them see the same
 * moments of a machine whose load moves. One run is timed from just
 * before posix_spawn to just after wait4 returns (CLOCK_MONOTONIC), and
 * its peak resident memory is taken from wait4's rusage. A line whose
 * label is "!" is a setup of the command after it: it runs, untimed,
 * just before that command in every round (an output folder emptied).
 *
 * Prints one line a command: its label, the median, the lowest and the
 * highest time in microseconds, the first and third quartile, and the
 * highest peak resident memory in KiB. A command that exits with a status
 * other than 0 stops the run (status 1).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMostCommands = 64, kMostWords = 64 };

struct Command {
  char* label;
  char* words[kMostWords + 1];
  char** env;
  double* times;
  long peak_kib;
  struct Command* setup;
};

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int ByValue(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

/* The value at fraction q of the sorted values, between neighbours. */
static double At(const double* v, int n, double q) {
  const double pos = q * (n - 1);
  const int i = (int)pos;
  if (i + 1 >= n) return v[n - 1];
  return v[i] + (pos - i) * (v[i + 1] - v[i]);
}

static char** EnvironmentWith(char** assignments, int count) {
  int n = 0;
  while (environ[n] != NULL) ++n;
  char** env = calloc((size_t)(n + count + 1), sizeof *env);
  if (env == NULL) return NULL;
  int used = 0;
  for (int i = 0; i < n; ++i) {
    int overridden = 0;
    for (int a = 0; a < count; ++a) {
      const size_t name = (size_t)(strchr(assignments[a], '=') - assignments[a]);
      if (strncmp(environ[i], assignments[a], name + 1) == 0) overridden = 1;
    }
    if (!overridden) env[used++] = environ[i];
  }
  for (int a = 0; a < count; ++a) env[used++] = assignments[a];
  env[used] = NULL;
  return env;
}

/* Runs the command to its end; its time from spawn to exit in
 * microseconds, or -1 when it could not run or did not exit with 0. */
static double Run(const struct Command* c, const posix_spawn_file_actions_t* actions, struct rusage* usage) {
  pid_t pid;
  int status;
  const double start = Now();
  const int error = posix_spawn(&pid, c->words[0], actions, NULL, c->words, c->env);
  if (error != 0) {
    fprintf(stderr, "spawn_time: %s: %s\n", c->words[0], strerror(error));
    return -1;
  }
  while (wait4(pid, &status, 0, usage) < 0) {
    if (errno != EINTR) {
      perror("wait4");
      return -1;
    }
  }
  const double end = Now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "spawn_time: %s ended with status %d\n", c->label, status);
    return -1;
  }
  return end - start;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: spawn_time ROUNDS COMMANDS\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  FILE* list = fopen(argv[2], "r");
  if (rounds < 1 || list == NULL) {
    fprintf(stderr, "spawn_time: no rounds or no list of commands\n");
    return 2;
  }
  static struct Command commands[kMostCommands];
  static struct Command setups[kMostCommands];
  int count = 0, setup_count = 0;
  struct Command* pending_setup = NULL;
  char* line = NULL;
  size_t room = 0;
  ssize_t got;
  while ((got = getline(&line, &room, list)) > 0 && count < kMostCommands) {
    if (line[got - 1] == '\n') line[got - 1] = '\0';
    if (line[0] == '\0' || line[0] == '#') continue;
    const int is_setup = strncmp(line, "!\t", 2) == 0;
    if (is_setup && setup_count == kMostCommands) continue;
    struct Command* c = is_setup ? &setups[setup_count] : &commands[count];
    char* copy = strdup(line);
    char* words[kMostWords + 1];
    int n = 0;
    for (char* w = strtok(copy, "\t"); w != NULL && n < kMostWords; w = strtok(NULL, "\t")) words[n++] = w;
    if (n < 2) continue;
    c->label = words[0];
    int first = 1;
    while (first < n && strchr(words[first], '=') != NULL && words[first][0] != '/' && words[first][0] != '.') ++first;
    c->env = EnvironmentWith(words + 1, first - 1);
    int w = 0;
    for (int i = first; i < n; ++i) c->words[w++] = words[i];
    c->words[w] = NULL;
    c->times = calloc((size_t)rounds, sizeof *c->times);
    if (w == 0 || c->env == NULL || c->times == NULL) {
      fprintf(stderr, "spawn_time: bad command %s\n", c->label);
      return 2;
    }
    if (is_setup) {
      pending_setup = c;
      ++setup_count;
      continue;
    }
    c->setup = pending_setup;
    pending_setup = NULL;
    ++count;
  }
  free(line);
  fclose(list);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < count; ++i) {
      struct Command* c = &commands[i];
      struct rusage usage;
      if (c->setup != NULL && Run(c->setup, &actions, &usage) < 0) return 1;
      const double elapsed = Run(c, &actions, &usage);
      if (elapsed < 0) return 1;
      c->times[r] = elapsed;
      if (usage.ru_maxrss > c->peak_kib) c->peak_kib = usage.ru_maxrss;
    }
  }

  for (int i = 0; i < count; ++i) {
    struct Command* c = &commands[i];
    qsort(c->times, (size_t)rounds, sizeof *c->times, ByValue);
    printf("%s %.1f %.1f %.1f %.1f %.1f %ld\n", c->label, At(c->times, rounds, 0.5), c->times[0],
           c->times[rounds - 1], At(c->times, rounds, 0.25), At(c->times, rounds, 0.75), c->peak_kib);
  }
  return 0;
}
