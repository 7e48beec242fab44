/*
 * Answers questions about user ids and local sockets from system calls and structures.
 */
#include "platform/LocalPeer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ravelo {

unsigned CurrentUserId() {
    return static_cast<unsigned>(::geteuid());
}

bool PeerIsSameUser(int fd) {
    if (fd < 0) return false;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // A failed query counts as a different user, so true needs a positive match.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return len == sizeof cred && cred.uid == ::geteuid();
}

unsigned MaxLocalSocketPath() {
    return sizeof(sockaddr_un::sun_path);
}

} // namespace ravelo
