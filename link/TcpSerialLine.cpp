/*
 * Serves a serial device server over TCP through the same line interface as a local port. open
 * resolves HOST:PORT and tries each address with a non-blocking connect bounded by kConnectMs.
 * Writes and reads are non-blocking, and poll-based waits in waitFor bound any blocking. socket_
 * holds kNoSocket while closed. closedByServer_ latches an orderly close by the peer until the
 * next open, so later calls fail at once. fail records the text of the last error and returns
 * false. A shim of small functions at the top hides the Winsock/POSIX differences.
 */
#include "link/TcpSerialLine.h"

#include <algorithm>

#include "core/SystemErrorText.h"
#include "link/LinkSettings.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifdef _WIN32
using Socket = SOCKET;
int lastError() { return WSAGetLastError(); }
bool wouldBlock(int e) { return e == WSAEWOULDBLOCK; }
int pollSockets(pollfd* fds, int n, int ms) { return WSAPoll(fds, ULONG(n), ms); }
void closeSocket(Socket s) { closesocket(s); }
bool setNonBlocking(Socket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}
constexpr int kSendFlags = 0;
// Winsock is started once for the process and left running: it ends with it.
bool startSockets() {
  // A function-local static is initialised once, even with several threads calling.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
#else
using Socket = int;
int lastError() { return errno; }
// EINPROGRESS is the POSIX answer of a non-blocking connect, so it is treated as would-block too.
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS; }
int pollSockets(pollfd* fds, int n, int ms) { return ::poll(fds, nfds_t(n), ms); }
void closeSocket(Socket s) { ::close(s); }
bool setNonBlocking(Socket s) {
  const int flags = fcntl(s, F_GETFL, 0);
  return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
constexpr int kSendFlags = MSG_NOSIGNAL;  // a closed connection fails the write, no SIGPIPE
bool startSockets() { return true; }
#endif

Socket asSocket(intptr_t s) { return Socket(s); }

}  // namespace

TcpSerialLine::TcpSerialLine(Clock& clock) : TimedSerialLine(clock) {}

TcpSerialLine::~TcpSerialLine() { close(); }

bool TcpSerialLine::fail(const QString& what) {
  error_ = what;
  return false;
}

bool TcpSerialLine::open(const QString& device) {
  // An open line stays as it is, even when another device is named.
  if (isOpen()) return true;
  LinkSettings::NetworkPort address;
  if (!LinkSettings::isNetworkPort(device, &address))
    return fail(QStringLiteral("имя порта не вида АДРЕС:ПОРТ"));
  if (!startSockets()) return fail(systemerror::text(lastError()));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const QByteArray host = address.host.toUtf8();
  const QByteArray service = QByteArray::number(address.port);
  if (const int e = getaddrinfo(host.constData(), service.constData(), &hints, &found); e != 0) {
    return fail(systemerror::addressText(e));
  }
  // Clears the latch from an earlier connection that the server closed.
  closedByServer_ = false;
  // Addresses are tried in order until one connects. error_ is left holding the last failure's
  // text.
  for (addrinfo* a = found; a && !isOpen(); a = a->ai_next) {
    const Socket s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    // INVALID_SOCKET and POSIX -1 are both negative once taken as intptr_t.
    if (intptr_t(s) < 0 || !setNonBlocking(s)) {
      fail(systemerror::text(lastError()));
      if (intptr_t(s) >= 0) closeSocket(s);
      continue;
    }
    // Set before connecting because waitFor polls socket_.
    socket_ = intptr_t(s);
    int rc = ::connect(s, a->ai_addr, int(a->ai_addrlen));
    if (rc != 0 && wouldBlock(lastError())) {
      // Connecting in the background; done when the socket becomes writable.
      rc = waitFor(true, kConnectMs) > 0 ? 0 : -1;
      int error = 0;
      socklen_t length = sizeof error;
      if (rc == 0 &&
          getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
          error != 0) {
        rc = -1;
        fail(systemerror::text(error));
      } else if (rc != 0) {
        fail(QStringLiteral("сервер не ответил за %1 с").arg(kConnectMs / 1000));
      }
    } else if (rc != 0) {
      fail(systemerror::text(lastError()));
    }
    // The failed socket is closed and socket_ is reset, so the loop goes on to the next address.
    if (rc != 0) {
      closeSocket(s);
      socket_ = kNoSocket;
    }
  }
  freeaddrinfo(found);
  if (!isOpen()) return false;
  // Frames are small and each must leave at once.
  const int on = 1;
  // Turns off Nagle batching, so a small frame is sent without waiting for more data.
  setsockopt(asSocket(socket_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
             sizeof on);
  error_.clear();
  return true;
}

void TcpSerialLine::close() {
  if (!isOpen()) return;
  closeSocket(asSocket(socket_));
  socket_ = kNoSocket;
}

// A TCP link has no rate or parity to set, so an open connection always accepts the settings.
bool TcpSerialLine::applyLineSettings(const LineSettings&) { return isOpen(); }

bool TcpSerialLine::isAlive() {
  if (!isOpen() || closedByServer_) return false;
  // A connection the server closed reads as end of file; bytes waiting mean it is there.
  char byte = 0;
  // Peeking one byte leaves the data for the next read: 0 means the peer closed, and a would-block
  // error means the peer is connected but idle.
  const auto n = ::recv(asSocket(socket_), &byte, 1, MSG_PEEK);
  if (n == 0) return false;
  return n > 0 || wouldBlock(lastError());
}

void TcpSerialLine::setClosedByServer() {
  closedByServer_ = true;
  error_ = QStringLiteral("сервер закрыл соединение");
}

void TcpSerialLine::discardInput() {
  uint8_t scratch[256];
  // Ends on 0 (nothing is waiting) or -1 (the connection is closed or has failed).
  while (takeAvailable(scratch, int(sizeof scratch)) > 0) {
  }
}

// Returns 1 when ready, 0 on time-out and -1 on a poll error. ms is clamped because poll takes an
// int.
int TcpSerialLine::waitFor(bool out, uint32_t ms) {
  pollfd p{};
  p.fd = asSocket(socket_);
  p.events = out ? POLLOUT : POLLIN;
  const int n = pollSockets(&p, 1, int(std::min<uint32_t>(ms, INT32_MAX)));
  if (n < 0) {
    fail(systemerror::text(lastError()));
    return -1;
  }
  // A hang-up or error counts as ready, so the following recv or send reports it.
  if (n > 0 && !out && (p.revents & (POLLIN | POLLHUP | POLLERR))) return 1;
  if (n > 0 && out && (p.revents & (POLLOUT | POLLHUP | POLLERR))) return 1;
  return 0;
}

IoResult TcpSerialLine::write(const uint8_t* data, int size, uint32_t waitMs) {
  if (!isOpen() || closedByServer_) return IoResult::Failed;
  const uint32_t start = clock_.tick();
  int sent = 0;
  while (sent < size) {
    const auto n = ::send(asSocket(socket_), reinterpret_cast<const char*>(data + sent),
                          size - sent, kSendFlags);
    if (n > 0) {
      sent += int(n);
      continue;
    }
    if (!wouldBlock(lastError())) {
      fail(systemerror::text(lastError()));
      return IoResult::Failed;
    }
    // The system's buffer is full: wait within the caller's time (0: the port's own limit).
    const uint32_t limit = waitMs ? waitMs : timeouts_.writeTotalConstant;
    // The unsigned difference stays correct across a wrap of the tick counter. For example, with
    // waitMs 0, writeTotalConstant 500 and 200 ms already spent, the wait is at most 300 ms. A
    // limit of 0 gives Pending at once.
    const uint32_t elapsed = clock_.tick() - start;
    // Pending can leave part of the frame sent.
    if (elapsed >= limit || waitFor(true, limit - elapsed) <= 0) return IoResult::Pending;
  }
  return IoResult::Completed;
}

int TcpSerialLine::takeAvailable(uint8_t* buffer, int maxBytes) {
  // -1 means the connection is closed or has failed, 0 means nothing has arrived yet, and a
  // positive count is the bytes read.
  if (!isOpen() || closedByServer_) return -1;
  if (maxBytes <= 0) return 0;
  const auto n = ::recv(asSocket(socket_), reinterpret_cast<char*>(buffer), maxBytes, 0);
  if (n > 0) return int(n);
  if (n == 0) {
    // An orderly close is latched, so later reads, writes and waits fail without touching the
    // socket.
    setClosedByServer();
    return -1;
  }
  if (wouldBlock(lastError())) return 0;
  fail(systemerror::text(lastError()));
  return -1;
}

TimedSerialLine::Wait TcpSerialLine::waitReadable(uint32_t ms) {
  if (!isOpen() || closedByServer_) return Wait::Failed;
  const int n = waitFor(false, ms);
  if (n < 0) return Wait::Failed;
  return n > 0 ? Wait::Readable : Wait::TimedOut;
}
