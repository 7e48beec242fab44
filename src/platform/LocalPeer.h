#pragma once
// Who is on the other end of a local socket, in the kernel's word.

namespace ravelo {

// The effective user id of this process.
unsigned CurrentUserId();
// True when the peer of the connected local socket `fd` runs as this process's effective user.
bool PeerIsSameUser(int fd);
// The longest path a local socket name can have.
unsigned MaxLocalSocketPath();

} // namespace ravelo
