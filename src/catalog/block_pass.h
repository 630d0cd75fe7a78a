// The one pass that runs work apart from the program's thread: the blocks
// of a file (or the buckets of the sort) worked on helper threads beside
// the calling one and handed on in order on the calling thread, all of
// them joined before the pass returns. The workers never meet a trap: a
// block whose read fails ends the pass there, and the caller reads on from
// that block by its plain path, through the traps.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "shell/file_table.h"

namespace vorplex {

// The cores this process may run on (a pinned run sees its pinning).
int UsableCores();

struct BlockPass {
  static constexpr int kEveryCore = 0;

  int64_t blocks = 0;
  // Works block i (from 0) on any thread, several blocks at once; false
  // when its read failed. Raises nothing.
  std::function<bool(int64_t)> work = nullptr;
  // Called on the calling thread before it waits for block i.
  std::function<void(int64_t)> awaiting = nullptr;
  // Hands block i on, on the calling thread, in block order once its work
  // is done; false ends the pass.
  std::function<bool(int64_t)> hand_on = nullptr;
  // Blocks worked ahead of the next one to hand on, at most, so that the
  // work may use one of that many places in turn (block i the place
  // i % most_ahead); 0 for no bound.
  int64_t most_ahead = 0;
  // The threads that work, the calling one included: kEveryCore for one
  // per usable core; at most one per block.
  int threads = kEveryCore;
};

struct BlockPassEnd {
  int64_t handed_on = 0;     // the blocks handed on, from block 0
  bool read_failed = false;  // the pass ended at a block whose read failed
};

// Runs `pass`. Where the host cannot start a thread, fewer work (at worst
// the calling thread alone).
BlockPassEnd RunBlockPass(const BlockPass& pass);

// Runs of bytes made on the pass's threads, each in a place of a ring of
// their own, and put out in run order on the calling thread.
struct OrderedRuns {
  int64_t runs = 0;
  size_t room_per_run = 0;  // the bytes `write` may write for a run
  // Writes run `run` at `out`, using place `place` (from 0, below
  // OrderedRunPlaces) of the caller's own where it needs one, and returns
  // the end; null where the run cannot be made on this thread (a read
  // failed), which stops the pass before it. Called on any thread, on
  // several at once. Raises nothing.
  std::function<char*(int64_t run, int64_t place, char* out)> write;
  // Puts the bytes of one run; false stops the pass.
  std::function<bool(std::string_view bytes)> put;
  int threads = 2;  // the threads that write, the calling one included
};

struct OrderedRunsEnd {
  int64_t put = 0;       // the runs put, from run 0
  bool refused = false;  // `put` stopped the pass
};

// The places of the ring of a pass of OrderedRuns with `threads` threads.
int64_t OrderedRunPlaces(int threads);

// Runs `runs` on the block pass. A run left unmade (a failed read, no
// memory for its place) ends the pass there, for the caller to make the
// runs from OrderedRunsEnd::put on by its own path.
OrderedRunsEnd PutRunsInOrder(const OrderedRuns& runs);

// BlockPass::threads for a pass over `records` records of `files`: every
// core where the pass is long enough to pay for workers and, for a pass
// that reads (`reads`), the host reads from several threads at once; else
// the calling thread alone.
int ThreadsForPass(const FileTable& files, int64_t records, bool reads);

}  // namespace vorplex
