// peakmem OUT PROGRAM ARGS...: runs PROGRAM (looked up on PATH) with its standard output to OUT
// and prints "peak_kB N exit S": the peak resident memory of that process alone. The benchmarks
// start it so that the program is forked from this small process: a program started straight
// from a benchmark that holds a large file would be charged that file by the kernel's count.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peakmem OUT PROGRAM ARGS...\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    close(out);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage used {};
  if (pid < 0 || wait4(pid, &status, 0, &used) != pid) return 1;
  std::printf("peak_kB %ld exit %d\n", used.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
