#include "files/memory_pages.h"

#include <sys/mman.h>

#include <filesystem>
#include <fstream>

namespace {

// The order (of ordinary pages) of a huge page: 2 MB of 4 KB pages.
constexpr int kHugePageOrder = 9;
// The balloon's feature bit of free page reporting, as its features file lists them from bit 0.
constexpr std::size_t kReportingFeature = 5;
// Past this a buffer takes huge pages even where they come back through the host: the work done
// on a text of ten million lines afterwards (its save, say: 0.4 against 0.6-1.1 s for 933 MB)
// gains more from their reach than its first touch loses.
constexpr std::size_t kOrdinaryPagesMost = std::size_t{256} << 20;

}  // namespace

bool HugePagesPayOn(const std::string& sysRoot) {
  namespace fs = std::filesystem;
  int order = 0;
  std::ifstream reporting(sysRoot + "/module/page_reporting/parameters/page_reporting_order");
  if (!(reporting >> order) || order > kHugePageOrder) return true;
  std::error_code error;
  const fs::path balloons = fs::path(sysRoot) / "bus/virtio/drivers/virtio_balloon";
  for (const fs::directory_entry& entry : fs::directory_iterator(balloons, error)) {
    if (entry.path().filename().string().rfind("virtio", 0) != 0) continue;
    std::string features;
    std::ifstream(entry.path() / "features") >> features;
    if (features.size() > kReportingFeature && features[kReportingFeature] == '1') return false;
  }
  return true;
}

bool HugePagesPay() {
  static const bool pay = HugePagesPayOn("/sys");
  return pay;
}

void AdviseLargeBuffer(void* bytes, std::size_t size) {
  const bool huge = size > kOrdinaryPagesMost || HugePagesPay();
  madvise(bytes, size, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}
