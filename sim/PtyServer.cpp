/*
 * Serves the SimBus to one client over a pseudo-terminal or a loopback TCP socket, in a single
 * poll() loop. open() makes a wake-up pipe and then either the terminal or the listening socket.
 * unplug() and plug() tear down and remake only that part, leaving the pipe. run() waits on the
 * stream, the pipe, the listener and any watched descriptors. Bytes read go to FrameReader, which
 * cuts frames at silences. serve() asks the bus for a reply under the bus mutex and queues each
 * reply byte with its due time in pending_, which writeDue() sends once that time has passed.
 * stop() sets a flag and writes to the pipe so ppoll() returns.
 */
#include "sim/PtyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "link/LineTiming.h"
#include "sim/SimBus.h"

namespace {

// A steady clock, so due times are not moved by changes to the wall clock.
uint64_t nowMicros() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Resets the descriptor to -1, so closing twice does nothing and poll() skips the slot.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The rates a client sets on a terminal, as numbers.
int rateOf(speed_t speed) {
  static const std::pair<speed_t, int> kRates[] = {
      {B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
      {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  // An unlisted speed gives 0, and a rate of 0 later means no line time.
  for (const auto& [code, rate] : kRates)
    if (code == speed) return rate;
  return 0;
}

}  // namespace

// reader_ is declared after options_, so options_.baud has already been moved in when the gap is
// computed.
PtyServer::PtyServer(SimBus& bus, Options options)
    : bus_(bus), options_(std::move(options)), reader_(FrameReader::gapForBaud(options_.baud)) {}

PtyServer::~PtyServer() { close(); }

// Callers whose failure is not a system call set errno themselves first (EEXIST, EIO).
bool PtyServer::fail(const std::string& what) {
  error_ = what + ": " + std::strerror(errno);
  return false;
}

std::string PtyServer::clientPath() const {
  if (tcp()) return "127.0.0.1:" + std::to_string(options_.tcpPort);
  return options_.linkPath.empty() ? slavePath_ : options_.linkPath;
}

bool PtyServer::open() {
  // Closing first lets open() be called again on a server that is already open.
  close();
  // fail() returns false, so a pipe failure enters the branch and skips the rest.
  if ((pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0 && !fail("pipe")) ||
      !(tcp() ? listen() : openTerminal())) {
    close();
    return false;
  }
  stopRequested_ = false;
  return true;
}

bool PtyServer::openTerminal() {
  masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (masterFd_ < 0) return fail("posix_openpt");
  if (grantpt(masterFd_) != 0) return fail("grantpt");
  if (unlockpt(masterFd_) != 0) return fail("unlockpt");
  char name[128];
  if (ptsname_r(masterFd_, name, sizeof name) != 0) return fail("ptsname");
  slavePath_ = name;
  // The server's own slave descriptor keeps the master readable while no client has the port open.
  slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveFd_ < 0) return fail("open " + slavePath_);
  termios tio{};
  if (tcgetattr(slaveFd_, &tio) != 0) return fail("tcgetattr");
  // Raw mode keeps the line discipline from echoing or editing bytes.
  cfmakeraw(&tio);
  // The power-on state of a serial port: 9600 baud, no parity, one stop bit.
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(slaveFd_, TCSANOW, &tio) != 0) return fail("tcsetattr");

  if (!options_.linkPath.empty()) {
    const char* link = options_.linkPath.c_str();
    struct stat st {};
    // A symlink left by an earlier run is replaced; anything else at that path is not ours.
    if (lstat(link, &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        return fail("link " + options_.linkPath);
      }
      ::unlink(link);
    }
    if (symlink(name, link) != 0) return fail("symlink " + options_.linkPath);
    // Set only once the symlink exists, so closeTerminal() removes only a link this run made.
    linkMade_ = true;
  }
  return true;
}

bool PtyServer::listen() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("socket");
  const int on = 1;
  // SO_REUSEADDR lets plug() bind the same port again while old connections are still winding
  // down.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never beyond this machine
  address.sin_port = htons(uint16_t(options_.tcpPort));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("bind 127.0.0.1:" + std::to_string(options_.tcpPort));
  if (::listen(listenFd_, 4) != 0) return fail("listen");
  socklen_t length = sizeof address;
  if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail("getsockname");
  // Port 0 asked for any free one; plugging back in listens at the same.
  options_.tcpPort = ntohs(address.sin_port);
  return true;
}

void PtyServer::accept() {
  // If no connection is waiting, the current client is kept.
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // A new connection replaces the old one, together with its queued replies and any partly read
  // frame.
  dropClient();
  const int on = 1;
  // TCP_NODELAY keeps the single-character writes from being gathered, so the character timing
  // survives.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  clientFd_ = fd;
}

void PtyServer::dropClient() {
  closeFd(clientFd_);
  pending_.clear();
  // A fresh reader throws away any partly received request.
  reader_ = FrameReader(FrameReader::gapForBaud(options_.baud));
}

void PtyServer::closeTerminal() {
  // Closes the terminal and the listener alike, so unplug() serves both modes.
  if (linkMade_) ::unlink(options_.linkPath.c_str());
  linkMade_ = false;
  closeFd(slaveFd_);
  closeFd(masterFd_);
  dropClient();
  closeFd(listenFd_);
}

void PtyServer::close() {
  closeTerminal();
  // Closing the pipe makes a later run() report "not open".
  closeFd(wakeFds_[0]);
  closeFd(wakeFds_[1]);
}

void PtyServer::unplug() { closeTerminal(); }

bool PtyServer::plug() {
  if (plugged()) return true;
  // On failure any half-made terminal or socket is closed again, so plugged() stays false.
  if (tcp() ? listen() : openTerminal()) return true;
  closeTerminal();
  return false;
}

void PtyServer::watch(int fd, InputHandler handler) {
  watched_.push_back({fd, std::move(handler)});
}

void PtyServer::stop() {
  stopRequested_ = true;
  // The byte only wakes ppoll(). The pipe is non-blocking, so a full pipe does not block the
  // write, and a byte is already waiting then.
  if (wakeFds_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFds_[1], &byte, 1);
  }
}

bool PtyServer::terminalSettings(LineSettings& settings) const {
  termios tio{};
  // Over TCP there is no terminal to read, so the caller falls back to the module's format.
  if (tcp() || slaveFd_ < 0 || tcgetattr(slaveFd_, &tio) != 0) return false;
  settings.baudRate = rateOf(cfgetospeed(&tio));
  // A pseudo-terminal drops the parity bit from its settings (it never makes parity errors),
  // so the parity a client asked for cannot be told here: every parity is heard.
  settings.parity.reset();
  settings.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
  return true;
}

int PtyServer::lineRate(const LineSettings* heard) const {
  // An explicit rate always wins. Otherwise the terminal's rate is used (9600 when unset), and
  // over TCP the module's rate, with negative values clamped to 0.
  if (options_.baud != kLineRate) return options_.baud;
  if (heard) return heard->baudRate.value_or(9600);
  return std::max(0, bus_.module().lineFormat().baud);
}

int PtyServer::characterBits(const LineSettings* heard) const {
  // The module's own format; a terminal tells its stop bits but keeps no parity.
  const SlaveDevice::LineFormat format = bus_.module().lineFormat();
  // Parity always comes from the module, since the terminal keeps none.
  LineSettings character;
  character.parity = format.parity;
  character.twoStopBits = heard ? heard->twoStopBits : format.twoStopBits;
  return linetime::bitsPerCharacter(character);
}

uint64_t PtyServer::lineTimeUs(int bytes, int baud, int bits) const {
  // For 8 bytes of 11 bits at 9600 baud: 8·11·1e6/9600 = 9166 µs. A rate of 0 gives 0.
  return baud > 0 ? uint64_t(bytes) * uint64_t(bits) * 1'000'000ULL / uint64_t(baud) : 0;
}

void PtyServer::serve(const QByteArray& request, uint64_t arrivedUs) {
  LineSettings heard;
  const bool known = terminalSettings(heard);
  SimBus::Reply reply;
  int baud = 0, bits = 0;
  {
    // One lock covers the reply and the line format, so both see the same module state.
    std::lock_guard<std::mutex> lock(bus_.mutex());
    reply = bus_.respond(request, known ? &heard : nullptr);
    baud = lineRate(known ? &heard : nullptr);
    bits = characterBits(known ? &heard : nullptr);
  }
  if (reply.bytes.isEmpty()) return;
  // An 8-byte request of 10-bit characters at 9600 baud takes 8333 µs; with a 5 ms turnaround, the
  // reply starts 13.3 ms after the request ended.
  const uint64_t start = arrivedUs + lineTimeUs(int(request.size()), baud, bits) +
                         1000ULL * (options_.turnaroundMs + reply.extraDelayMs);
  queue(start, reply.bytes, baud, bits);
  // The repeat starts after the first copy's own line time has passed, plus the requested gap.
  if (reply.repeatAfterMs > 0)
    queue(start + lineTimeUs(int(reply.bytes.size()), baud, bits) + 1000ULL * reply.repeatAfterMs,
          reply.bytes, baud, bits);
}

void PtyServer::queue(uint64_t startUs, const QByteArray& bytes, int baud, int bits) {
  for (int i = 0; i < bytes.size(); ++i) {
    // Byte i is due once it has fully arrived: with 10 bits at 9600 baud, the first byte is due at
    // start + 1041 µs and the second at start + 2083 µs.
    const uint64_t dueUs = startUs + lineTimeUs(i + 1, baud, bits);
    // upper_bound keeps pending_ sorted, with equal due times in insertion order, so overlapping
    // replies and repeats interleave by time.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), dueUs,
                               [](uint64_t t, const Pending& p) { return t < p.dueUs; });
    pending_.insert(at, {dueUs, bytes.mid(i, 1)});
  }
}

void PtyServer::sendToClient(const char* bytes, size_t size) {
  // A client that does not read lets the buffer fill; its replies are lost then, as they would
  // be on a line nobody listens to.
  [[maybe_unused]] const ssize_t n =
      tcp() ? ::send(clientFd_, bytes, size, MSG_NOSIGNAL) : ::write(masterFd_, bytes, size);
}

void PtyServer::readStream(uint64_t nowUs) {
  LineSettings heard;
  const bool known = terminalSettings(heard);
  {
    std::lock_guard<std::mutex> lock(bus_.mutex());
    // The gap is recomputed on each read, since the client may change the terminal's speed at any
    // time.
    reader_.setGap(FrameReader::gapForBaud(lineRate(known ? &heard : nullptr)));
  }
  uint8_t buffer[512];
  for (;;) {
    // Reads until the non-blocking descriptor runs dry; every chunk of this call is stamped with
    // the same nowUs.
    const ssize_t n = ::read(streamFd(), buffer, sizeof buffer);
    if (n == 0 && tcp()) return dropClient();  // the client hung up
    if (n <= 0) return;                        // EAGAIN: all taken
    bool echo = false;
    {
      std::lock_guard<std::mutex> lock(bus_.mutex());
      echo = bus_.adapterEcho();
    }
    // The echo goes out at once, ahead of any reply.
    if (echo) sendToClient(reinterpret_cast<const char*>(buffer), size_t(n));
    std::vector<QByteArray> frames;
    reader_.feed(buffer, int(n), nowUs, frames);
    for (const QByteArray& frame : frames) serve(frame, nowUs);
  }
}

void PtyServer::writeDue(uint64_t nowUs) {
  // What is due goes in one write: the bytes a slow wake-up let pile up come together, as a
  // USB adapter hands on what its receiver gathered.
  QByteArray due;
  // Since pending_ is sorted, the loop stops at the first byte not yet due.
  while (!pending_.empty() && pending_.front().dueUs <= nowUs) {
    due += pending_.front().bytes;
    pending_.erase(pending_.begin());
  }
  // While there is no stream (unplugged, or no TCP client), due bytes are dropped.
  if (!due.isEmpty() && streamFd() >= 0) sendToClient(due.constData(), size_t(due.size()));
}

bool PtyServer::run() {
  if (wakeFds_[0] < 0) {
    error_ = "not open";
    return false;
  }
  std::vector<pollfd> fds;
  while (!stopRequested_) {
    uint64_t now = nowMicros();
    // The wait ends at the earlier of the frame gap and the first pending byte; with neither,
    // ppoll() waits without a timeout.
    std::optional<uint64_t> deadline = reader_.gapDeadline();
    if (!pending_.empty() && (!deadline || pending_.front().dueUs < *deadline))
      deadline = pending_.front().dueUs;
    timespec timeout{};
    if (deadline) {
      const uint64_t wait = *deadline > now ? *deadline - now : 0;
      timeout.tv_sec = time_t(wait / 1'000'000);
      timeout.tv_nsec = long(wait % 1'000'000) * 1000;
    }

    fds.clear();
    // The slots are fixed: 0 the stream, 1 the pipe, 2 the listener, 3 onward the watched
    // descriptors. The checks below rely on this order.
    fds.push_back({streamFd(), POLLIN, 0});
    fds.push_back({wakeFds_[0], POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (const Watched& w : watched_) fds.push_back({w.fd, POLLIN, 0});
    const int ready = ppoll(fds.data(), nfds_t(fds.size()), deadline ? &timeout : nullptr, nullptr);
    // A signal interrupting ppoll() just starts another round.
    if (ready < 0 && errno != EINTR) return fail("poll");
    now = nowMicros();

    // An unplugged terminal (descriptor -1) is skipped by poll() and reports nothing.
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
      // A TCP error only loses the client, while a pseudo-terminal error ends run() with false.
      if (tcp()) {
        dropClient();
      } else {
        errno = EIO;
        return fail("pseudo-terminal");
      }
    }
    // POLLHUP is read too, so that a TCP hang-up shows as a zero-byte read.
    if (fds[0].revents & (POLLIN | POLLHUP)) readStream(now);
    if (fds[2].revents & POLLIN) accept();
    std::vector<QByteArray> endedBySilence;
    // Frames that ended by silence since the last round are served here.
    reader_.idle(now, endedBySilence);
    for (const QByteArray& frame : endedBySilence) serve(frame, now);
    // Sending after serving lets a reply with no line time go out in the same round.
    writeDue(now);
    if (fds[1].revents & POLLIN) {
      char drain[64];
      // Drains every wake-up byte, so later rounds do not wake for stale ones.
      while (::read(wakeFds_[0], drain, sizeof drain) > 0) {
      }
    }
    // Handlers may add or remove watches; walk the descriptors polled this round.
    for (size_t i = 3; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // Looked up by descriptor rather than by index, because an earlier handler may have changed
      // watched_.
      auto it = std::find_if(watched_.begin(), watched_.end(),
                             [&](const Watched& w) { return w.fd == fds[i].fd; });
      // A handler that returns false is removed from watched_.
      if (it != watched_.end() && !it->handler(it->fd)) watched_.erase(it);
    }
  }
  return true;
}
