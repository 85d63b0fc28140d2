// Whose is a loopback connection: the owner read from the system's socket tables, and the sign-in
// pages that serve only the browser of the user the program runs as.
#include "platform/async/fake_scheduler.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/loopback_http_server.h"
#include "platform/backend/web/loopback_peer.h"
#include "platform/backend/web/web_server.h"
#include "tests/platform/async/capture.h"
#include "tests/platform/backend/web/http_test_client.h"
#include "tests/support/raw_http.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dorv::platform::backend::web {
namespace {

// An address as the kernel prints it in its tables: each 32-bit word as it lies in memory, in hex.
QByteArray tableAddress(const QHostAddress& address, quint16 port) {
  QByteArray bytes;
  bool is4 = false;
  const quint32 v4 = address.toIPv4Address(&is4);
  if (is4) {
    // toIPv4Address() returns the number in host order, while the kernel keeps addresses in
    // network order. After the swap the bytes lie as the kernel has them: 7F 00 00 01 for
    // 127.0.0.1.
    const quint32 network = qToBigEndian(v4);
    bytes = QByteArray(reinterpret_cast<const char*>(&network), 4);
  } else {
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    bytes = QByteArray(reinterpret_cast<const char*>(&v6), 16);
  }
  QByteArray out;
  for (qsizetype w = 0; w < bytes.size(); w += 4) {
    quint32 word = 0;
    std::memcpy(&word, bytes.constData() + w, 4);
    out += QByteArray::number(word, 16).toUpper().rightJustified(8, '0');
  }
  // The port is printed as a plain number, not in memory order: 8080 is 1F90, and 80 would be
  // 0050.
  return out + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

QByteArray row(int n, const QHostAddress& own, quint16 ownPort, const QHostAddress& remote, quint16 remotePort,
               unsigned uid, const QByteArray& state = "01") {
  return "  " + QByteArray::number(n) + ": " + tableAddress(own, ownPort) + ' ' + tableAddress(remote, remotePort) +
         ' ' + state + " 00000000:00000000 00:00000000 00000000  " + QByteArray::number(uid) +
         "        0 4711 1 0 20 4 30 10 -1\n";
}

// A connection within one machine has two rows, one for either end. The client's row has the peer
// as its own address and the server as the remote one. Rows 0 and 1 carry uid 0, so a lookup that
// matched the server's end by mistake would name root instead of user 1000.
TEST(LoopbackPeerTest, TheOwnerIsReadFromTheRowOfTheClientsSocket) {
  const QHostAddress loopback(QHostAddress::LocalHost);
  const QHostAddress mapped(QStringLiteral("::ffff:127.0.0.1"));
  const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n";
  const QByteArray table = header + row(0, loopback, 8080, QHostAddress::AnyIPv4, 0, 0) +
                           row(1, loopback, 8080, loopback, 40001, 0) +  // the server's end of the connection
                           row(2, loopback, 40001, loopback, 8080, 1000) +
                           row(3, loopback, 40002, loopback, 8080, 1001) +
                           row(4, loopback, 40005, loopback, 8080, 0, "06");  // closed: the system's, not a user's
  const QByteArray table6 = header + row(0, mapped, 40003, mapped, 8080, 1002);
  struct Case {
    const char* name;
    const QByteArray& table;
    quint16 peerPort;
    std::optional<unsigned> owner;
  } cases[] = {{"the client of the first connection", table, 40001, 1000u},
               {"another client", table, 40002, 1001u},
               {"a connection that is not listed", table, 40009, std::nullopt},
               {"a connection closed already", table, 40005, std::nullopt},
               {"a client with an IPv6 socket", table6, 40003, 1002u}};
  for (const Case& c : cases)
    EXPECT_EQ(tcpSocketOwner(c.table, loopback, c.peerPort, loopback, 8080), c.owner) << c.name;
  // The row of port 40001 exists, but its remote port is 8080, so matching the client's end alone
  // is not enough.
  EXPECT_EQ(tcpSocketOwner(table, loopback, 40001, loopback, 8081), std::nullopt) << "another server's port";
  // Lines that cannot be parsed must give no owner. A uid that fell back to 0 would read as root.
  EXPECT_EQ(tcpSocketOwner("garbage\n1: x y z\n", loopback, 40001, loopback, 8080), std::nullopt);
}

#if defined(__linux__)

// The status of one request made with plain sockets (usable in a forked child).
int rawStatus(quint16 port, const QByteArray& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // write() may take a part of the request, so the loop goes on from what was sent.
  for (qsizetype sent = 0; sent < request.size();) {
    const ssize_t n = ::write(fd, request.constData() + sent, size_t(request.size() - sent));
    if (n <= 0) break;
    sent += n;
  }
  char buffer[64] = {};
  size_t got = 0;
  // Reads until 63 bytes have come or the server closes, so a short answer on a connection kept
  // open would block here. The last byte of the buffer stays zero and ends the text for atoi,
  // which starts at offset 9, behind "HTTP/1.1 ".
  while (got < sizeof buffer - 1) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - 1 - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  // "HTTP/1.1 403 ..."
  return got > 12 ? std::atoi(buffer + 9) : -1;
}

TEST(LoopbackPeerTest, ConnectionsOfThisProcessAreOfThisUser) {
  async::FakeScheduler fake;
  std::optional<unsigned> owner;
  bool ours = false;
  LoopbackHttpServer server(
      fake, {}, [](const HttpRequest&) { return LoopbackHttpServer::HeadVerdict{}; },
      [&](const HttpRequest& request, HttpResponder responder) {
        // The owner is looked up while the request is being handled, when the client's socket is
        // still connected; the table test above shows that a closed one has no owner.
        owner = loopbackPeerOwner(request);
        ours = isFromThisUser(request);
        responder.respond(HttpResponse{204, {{"Content-Length", "0"}}, {}});
      });
  ASSERT_TRUE(server.listen());
  dorv::test::RawConnection client(server.port());
  client.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_EQ(client.responses(1).size(), 1);
  EXPECT_EQ(owner, static_cast<unsigned>(geteuid()));
  EXPECT_TRUE(ours);
}

// Another user of the machine who read the relay page's address from a command line gets neither
// a form nor an answer in: the page, and a posted form, are refused on their heads (403).
TEST(LoopbackPeerTest, AnotherUsersBrowserIsNotServedTheRelayPage) {
  // Only root may switch to another user id, which the child does below.
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler useFake(fake);
  QTemporaryDir dir;
  EmbeddedServices services(dir.path(), {"dorv-test", "bucket", {}});
  const QString state = "AbCdEfGhIjKlMnOpQrStUvWxYz012-._";
  services.webServer().registerRelayAttempt(53123, state);
  const quint16 port = services.webServer().port();
  // The server compares the Host header with its own address, so the port has to be right, or the
  // 403 expected below could be hidden by another refusal.
  const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
  const QByteArray page =
      "GET /desktop-login/?port=53123&state=" + state.toLatin1() + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  // The program's own user opens the page; the other user tries the page and that user's form.
  const auto mine = test::httpRequest("GET", QUrl(services.baseUrl() + "/desktop-login/?port=53123&state=" + state));
  ASSERT_EQ(mine.status, 200);
  // The other user's form carries this valid nonce, so its refusal cannot come from an unknown
  // form.
  const auto nonce = QRegularExpression(R"re(name="form" value="([^"]+)")re").match(QString::fromUtf8(mine.body));
  ASSERT_TRUE(nonce.hasMatch());
  const QByteArray form = "form=" + nonce.captured(1).toLatin1() + "&account=new&name=Mallory&email=m%40example.org";
  const QByteArray post =
      "POST /desktop-login/ HTTP/1.1\r\n" + host +
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size()) +
      "\r\nConnection: close\r\n\r\n" + form;

  // Both requests are built before the fork, so the child needs just plain system calls. It leaves
  // with _exit, which runs no destructors; otherwise its copy of the temporary folder object would
  // delete the folder the parent still uses.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. Exit code 90 means that the switch itself failed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    const int pageStatus = rawStatus(port, page);
    const int postStatus = rawStatus(port, post);
    _exit(pageStatus == 403 && postStatus == 403 ? 0 : pageStatus == 200 ? 91 : 92);
  }
  int status = -1;
  // The server runs on this process's event loop, so a blocking waitpid would leave the child
  // without an answer and both waiting for each other. WNOHANG polls between events instead.
  ASSERT_TRUE(platform::async::test::processEventsUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                                        dorv::test::kHangGuardMs));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "91: the other user got the form; 92: another answer";

  // The form is still the program's user's to send.
  const auto sent =
      test::httpRequest("POST", QUrl(services.baseUrl() + "/desktop-login/"),
                        "form=" + nonce.captured(1).toLatin1() + "&account=new&name=Ada&email=a%40example.org",
                        {{"Content-Type", "application/x-www-form-urlencoded"}});
  // The same nonce still works, so the refused post did not use the form up.
  EXPECT_EQ(sent.status, 303);
}

#endif

}  // namespace
}  // namespace dorv::platform::backend::web
