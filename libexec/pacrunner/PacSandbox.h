// The system-call allow-list of the proxy-script helper. Once installed, the process may read what
// it already has open, write to standard output and standard error, manage its memory, read files
// (never create, truncate or write one), look host names up through the system resolver (its
// UDP and TCP sockets to the name server, the netlink socket that lists the machine's addresses)
// and end itself; any other call (a file opened for writing, a program executed, a process or a
// socket of another kind made, ...) kills the process at once. A local socket, which the resolver
// only tries for a name-service cache, fails with EACCES instead, so that look-ups go on without it.
//
// Needs no-new-privileges set first (prctl PR_SET_NO_NEW_PRIVS). One call per process; the filter
// lasts for the life of the process and is inherited by nothing, since nothing may be spawned.
#pragma once

namespace pacrunner {

// Installs the filter; false, with nothing installed, when the kernel or the library refuses it.
bool installSyscallFilter();

}  // namespace pacrunner
