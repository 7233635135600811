#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "console/console.h"
#include "files/files.h"

namespace {

// How the program meets a signal while it has the terminal.
enum class SignalKind {
  kFault,  // a crash: put the terminal back and die of it, always
  kKills,  // ends the program by default: put the terminal back and die of it, unless ignored
  kEnds,   // a request to end (a hang-up, kill, kill -INT): noted, and the run ends in order
};

struct HandledSignal {
  int number;
  SignalKind kind;
};

constexpr HandledSignal kHandledSignals[] = {
    {SIGSEGV, SignalKind::kFault}, {SIGABRT, SignalKind::kFault}, {SIGBUS, SignalKind::kFault},
    {SIGFPE, SignalKind::kFault},  {SIGILL, SignalKind::kFault},  {SIGTRAP, SignalKind::kFault},
    {SIGSYS, SignalKind::kFault},  {SIGQUIT, SignalKind::kKills}, {SIGXCPU, SignalKind::kKills},
    {SIGXFSZ, SignalKind::kKills}, {SIGALRM, SignalKind::kKills}, {SIGVTALRM, SignalKind::kKills},
    {SIGPROF, SignalKind::kKills}, {SIGUSR1, SignalKind::kKills}, {SIGUSR2, SignalKind::kKills},
    {SIGPIPE, SignalKind::kKills}, {SIGHUP, SignalKind::kEnds},   {SIGTERM, SignalKind::kEnds},
    {SIGINT, SignalKind::kEnds},
};
constexpr std::size_t kHandledCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);
struct sigaction gPreviousActions[kHandledCount];
bool gInstalled[kHandledCount];

// Curses' handlers of a stop and a resize, which ours call.
constexpr int kWrappedSignals[] = {SIGTSTP, SIGWINCH};
constexpr std::size_t kWrappedCount = sizeof(kWrappedSignals) / sizeof(kWrappedSignals[0]);
struct sigaction gCursesActions[kWrappedCount];
bool gWrapped[kWrappedCount];

// What the handlers write, in buffers of their own: a handler may not touch a std::string.
struct Bytes {
  char data[512];
  std::size_t length = 0;
  void Set(std::string_view bytes) {
    length = std::min(bytes.size(), sizeof data);
    std::memcpy(data, bytes.data(), length);
  }
};
Bytes gResetBytes, gBeforeStopBytes, gAfterResumeBytes;
volatile sig_atomic_t gTerminalFd = -1;
int gTtyFd = -1;  // the terminal whose modes gTtyModes holds, -1 when unknown
struct termios gTtyModes;
alignas(16) char gSignalStack[64 * 1024];

// The first request to end that arrived, 0 while none has.
volatile sig_atomic_t gEndingSignal = 0;
volatile sig_atomic_t gResumed = 0;
int gWakePipe[2] = {-1, -1};

// Async-signal-safe: write() only. A failure leaves nothing more to be done for the terminal.
void WriteBytes(const Bytes& bytes) {
  if (gTerminalFd >= 0) WriteAllBytes(gTerminalFd, bytes.data, bytes.length);
}

void Wake() {
  if (gWakePipe[1] < 0) return;
  const char byte = 1;
  if (write(gWakePipe[1], &byte, 1) < 0) {
    // The pipe is full: the wait wakes anyway.
  }
}

// Put the terminal back, then die as the signal would have.
void RestoreTerminalAndDie(int sig) {
  WriteBytes(gResetBytes);
  if (gTtyFd >= 0) tcsetattr(gTtyFd, TCSANOW, &gTtyModes);
  signal(sig, SIG_DFL);
  raise(sig);
}

void NoteEndingSignal(int sig) {
  const int savedErrno = errno;
  if (gEndingSignal == 0) gEndingSignal = sig;
  Wake();
  errno = savedErrno;
}

void CallCurses(std::size_t wrapped, int sig, siginfo_t* info, void* context) {
  const struct sigaction& action = gCursesActions[wrapped];
  if ((action.sa_flags & SA_SIGINFO) != 0) {
    action.sa_sigaction(sig, info, context);
  } else if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) {
    action.sa_handler(sig);
  }
}

// Curses gives the terminal back, stops the program, and takes the terminal again when it goes
// on; the pointer's any-motion mode, which curses does not know of, goes off and on around that.
void OnStop(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  WriteBytes(gBeforeStopBytes);
  CallCurses(0, sig, info, context);
  WriteBytes(gAfterResumeBytes);
  gResumed = 1;
  Wake();
  errno = savedErrno;
}

// Curses notes the new size; the wake makes the device ask for it at once.
void OnResize(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  CallCurses(1, sig, info, context);
  Wake();
  errno = savedErrno;
}

}  // namespace

void InstallSignalHandlers(int ttyFd) {
  gTtyFd = ttyFd >= 0 && tcgetattr(ttyFd, &gTtyModes) == 0 ? ttyFd : -1;
  stack_t stack{};
  stack.ss_sp = gSignalStack;
  stack.ss_size = sizeof(gSignalStack);
  sigaltstack(&stack, nullptr);  // so that a stack overflow can still be handled
  gEndingSignal = 0;
  gResumed = 0;
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gWakePipe[0] = gWakePipe[1] = -1;
  }
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    const HandledSignal& handled = kHandledSignals[i];
    gInstalled[i] = false;
    if (sigaction(handled.number, nullptr, &gPreviousActions[i]) != 0) continue;
    if (handled.kind != SignalKind::kFault && gPreviousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (handled.kind == SignalKind::kEnds) {
      action.sa_handler = NoteEndingSignal;
      action.sa_flags = SA_RESTART;  // file work in progress goes on; only the wait wakes
    } else {
      action.sa_handler = RestoreTerminalAndDie;
      action.sa_flags = SA_ONSTACK;
    }
    gInstalled[i] = sigaction(handled.number, &action, nullptr) == 0;
  }
}

void WrapCursesSignals(const TerminalBytes& bytes) {
  gResetBytes.Set(bytes.reset);
  gBeforeStopBytes.Set(bytes.beforeStop);
  gAfterResumeBytes.Set(bytes.afterResume);
  gTerminalFd = bytes.fd;
  for (std::size_t i = 0; i < kWrappedCount; ++i) {
    gWrapped[i] = false;
    struct sigaction& curses = gCursesActions[i];
    if (sigaction(kWrappedSignals[i], nullptr, &curses) != 0) continue;
    // Where curses left a signal alone (ignored, or at its default), so does the program.
    if ((curses.sa_flags & SA_SIGINFO) == 0 &&
        (curses.sa_handler == SIG_DFL || curses.sa_handler == SIG_IGN)) {
      continue;
    }
    struct sigaction action = curses;
    action.sa_flags |= SA_SIGINFO;
    action.sa_sigaction = kWrappedSignals[i] == SIGTSTP ? OnStop : OnResize;
    gWrapped[i] = sigaction(kWrappedSignals[i], &action, nullptr) == 0;
  }
}

void RestoreSignalHandlers() {
  for (std::size_t i = 0; i < kWrappedCount; ++i) {
    if (gWrapped[i]) sigaction(kWrappedSignals[i], &gCursesActions[i], nullptr);
    gWrapped[i] = false;
  }
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    if (gInstalled[i]) sigaction(kHandledSignals[i].number, &gPreviousActions[i], nullptr);
    gInstalled[i] = false;
  }
  gTerminalFd = -1;
  for (int& fd : gWakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int SignalWakeFd() {
  return gWakePipe[0];
}

void DrainSignalWake() {
  char bytes[64];
  while (gWakePipe[0] >= 0 && read(gWakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void ThrowIfAskedToEnd() {
  const int sig = gEndingSignal;
  if (sig != 0) {
    throw InputEnded("ended by signal " + std::to_string(sig), ExitCodeForSignal(sig));
  }
}

bool TakeResumed() {
  if (gResumed == 0) return false;
  gResumed = 0;
  return true;
}
