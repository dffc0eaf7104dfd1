// The soak of the viewer: one window opens every .x file of the third-party folders in turn, ROUNDS times
// (default 20), through the window's own open path with the extended reading, and draws two frames of each.
// After each round it prints the bytes live on the heap and the resident memory. A load that leaves memory
// behind grows the heap from round to round: under the address sanitizer, whose count of the live heap is
// exact, the heap after the last round must be back within a few MB of where the first round left it, and
// the leak checker then looks for memory that nothing points to, while every library is still loaded (the
// test and scripts/soak pass it the suppressions of the toolkit's and the display driver's own one-time
// allocations). Other builds print the figures (glibc's count covers its main arena only) and check
// nothing but that every round ends.
//
//   viewer_soak [ROUNDS]        under an X server (xvfb-run -a); exit status 0, or 1 on growth or a leak
//
// Without the corpus folders there is nothing to soak: it says so and exits with status 0.
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer_widget.h"
#include "viewer_window.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUELVAR_SOAK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELVAR_SOAK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QUELVAR_SOAK_ADDRESS_SANITIZER)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace {

// What a growth of the heap from the first round to the last may be: the toolkit's caches (glyphs, the
// recent files' menu, the timeline strip) settle within it.
constexpr long long kMostGrowthBytes = 6ll << 20;

#if defined(QUELVAR_SOAK_ADDRESS_SANITIZER)
constexpr bool kExactHeapCount = true;
#else
constexpr bool kExactHeapCount = false;
#endif

long long LiveHeapBytes() {
#if defined(QUELVAR_SOAK_ADDRESS_SANITIZER)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

long long ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(statm);
  }
  return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

QStringList ModelFiles() {
  QStringList files;
  for (const char* folder : {QUELVAR_CORPUS_DIR, QUELVAR_BINARY_CORPUS_DIR}) {
    QDirIterator it(QString::fromLocal8Bit(folder), {QStringLiteral("*.x"), QStringLiteral("*.X")},
                    QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) {
      found << it.next();
    }
    found.sort();
    files << found;
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QCoreApplication::setOrganizationName(QStringLiteral("QuelvarTest"));
  QCoreApplication::setApplicationName(QStringLiteral("viewer_soak"));
  quelvar::SetViewerSurfaceFormat();
  QApplication application(argc, argv);
  quelvar::RestoreNumericLocale();

  const QStringList files = ModelFiles();
  if (files.isEmpty()) {
    std::printf("viewer_soak: no corpus files; nothing to soak\n");
    return 0;
  }
  int status = 0;
  {
    quelvar::ViewerWindow window(quelvar::ViewerOptions{.extendedReading = true});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
      std::fprintf(stderr, "viewer_soak: the window was not shown\n");
      return 1;
    }
    window.Viewer()->DrawFrame();
    std::vector<long long> heap;
    QElapsedTimer timer;
    timer.start();
    for (int round = 1; round <= rounds; ++round) {
      for (const QString& file : files) {
        window.OpenModelPath(file);
        window.Viewer()->DrawFrame();
        window.Viewer()->DrawFrame();
        QCoreApplication::processEvents();
      }
      heap.push_back(LiveHeapBytes());
      std::printf("round %d of %d: %lld files, heap %.1f MB, resident %.1f MB, %.1f s\n", round, rounds,
                  static_cast<long long>(files.size()), heap.back() / 1048576.0, ResidentBytes() / 1048576.0,
                  timer.elapsed() / 1000.0);
      std::fflush(stdout);
    }
    // Where the heap comes back to in the later rounds, against the first: a round may end while a few MB
    // are still held for a moment (a texture decoded, a buffer of the driver), so the lowest counts.
    const long long later = *std::min_element(heap.begin() + static_cast<long>(heap.size() / 2), heap.end());
    const long long highest = *std::max_element(heap.begin(), heap.end());
    const long long growth = later - heap.front();
    std::printf(
        "heap: %.1f MB after the first round, back to %.1f MB in the later rounds (%+.2f MB, at most %+.0f "
        "MB), "
        "%.1f MB at most\n",
        heap.front() / 1048576.0, later / 1048576.0, growth / 1048576.0, kMostGrowthBytes / 1048576.0,
        highest / 1048576.0);
    if (kExactHeapCount && rounds > 1 && growth > kMostGrowthBytes) {
      std::fprintf(stderr,
                   "viewer_soak: the heap grew by %lld bytes from the first round to the later ones\n",
                   growth);
      status = 1;
    }
  }
#if defined(QUELVAR_SOAK_ADDRESS_SANITIZER)
  if (__lsan_do_recoverable_leak_check() != 0) {
    std::fprintf(stderr, "viewer_soak: the leak checker found memory nothing points to\n");
    status = 1;
  } else {
    std::printf("the leak checker found no leak\n");
  }
#endif
  return status;
}
