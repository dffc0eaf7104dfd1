// A pool of threads for the loads of the process, made at the first use and grown to the most threads asked
// for. Any thread may run a batch; the calling thread takes its share of the batch's tasks, so a batch is
// done even when no thread could be made or all are busy with other batches.
#pragma once

#include <cstdint>
#include <functional>

namespace quelvar {

// Runs task(0) to task(count - 1), on up to `threads` threads in all (the caller's among them), and returns
// once every one has run. A task that throws (runs out of memory) has the others still run; the first
// exception is thrown again here once all are done.
void RunTasks(int32_t count, int32_t threads, const std::function<void(int32_t)>& task);

}  // namespace quelvar
