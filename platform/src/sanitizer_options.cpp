// Built into every program that links platform_gl, in the sanitizer build only (see platform/CMakeLists.txt).
//
// GCC 12's LeakSanitizer records the dynamic TLS blocks that __tls_get_addr hands out, so that it can scan
// them for pointers at exit. To find where a block starts it guesses: a block whose address is 16 bytes past
// a page boundary is taken to follow a glibc 2.19 header, and the two words before it are read as the block's
// size and start. Under the sanitizer those two words are the allocator's own chunk header. The modules EGL
// loads (Mesa's driver and the LLVM it brings) keep thread-local data in such blocks; when one of them
// happens to sit 16 bytes into a page (which depends only on how many allocations of its size came before, so
// a longer command line or another environment moves it), the leak check scans a range that starts near
// address zero and the tracer dies with "Tracer caught signal 11" after all tests passed.
//
// Not tracking __tls_get_addr leaves only the dynamic TLS of loaded modules (the driver's) unscanned: stacks,
// globals, the heap and the static TLS, where the thread-locals of our statically linked code and of the C++
// runtime live, are still scanned, and leaks are still reported. Options given in ASAN_OPTIONS add to these.
extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options();

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

}  // extern "C"
