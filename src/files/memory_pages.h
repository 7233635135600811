// The pages a large buffer (a file's text read whole) is faulted in with. Huge pages cost less to
// fault in than ordinary ones, except in a virtual machine whose balloon reports free memory to
// its host: every free block of huge-page size goes back to the host a moment after it is freed,
// so a huge page faulted in later comes back through the host an ordinary page at a time (four
// times slower here than the guest's own ordinary pages, 28 against 7 ms for 96 MB).
#pragma once

#include <cstddef>
#include <string>

// True when huge pages pay on this machine: the system's files under sysRoot ("/sys") show no
// balloon that reports free blocks of huge-page size to the host.
bool HugePagesPayOn(const std::string& sysRoot);
// HugePagesPayOn("/sys"), looked at once.
bool HugePagesPay();
// Asks for the pages of a large buffer, before any is touched: huge ones where they pay or the
// buffer is past 256 MB, else ordinary ones.
void AdviseLargeBuffer(void* bytes, std::size_t size);
