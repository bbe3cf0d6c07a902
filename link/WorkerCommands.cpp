/*
 * Holds the worker's commands under one mutex: for each request a pending bit, a pressed bit and
 * the press tick; one-shot flags for reidentify, port reopen, each supply and the bench reset; the
 * latest output word per bench module; and a first-in first-out list of jobs. Any thread sets them
 * and the worker takes them. Each take clears what it returns, so a command set twice before it is
 * taken comes out once.
 */
#include "link/WorkerCommands.h"

#include <utility>

namespace {
// Takes a one-shot flag: true when it was set.
bool take(std::atomic_bool& flag) { return flag.exchange(false); }
}  // namespace

// Clearing the pressed bit makes the request the program's, so withdrawIfExpired never withdraws
// it, even when a press came first.
void WorkerCommands::ask(Request r) {
  std::lock_guard lock(mutex_);
  pressed_[r] = false;
  pending_[r] = true;
}

void WorkerCommands::press(Request r, uint32_t now) {
  std::lock_guard lock(mutex_);
  // A program request that still waits keeps no pressed bit and no clock, so it cannot expire. A
  // waiting press is renewed with the new tick.
  if (pending_[r] && !pressed_[r]) return;
  pressed_[r] = true;
  pressedAt_[r] = now;
  pending_[r] = true;
}

void WorkerCommands::withdraw(Request r) { done(r); }

bool WorkerCommands::pending(Request r) const {
  std::lock_guard lock(mutex_);
  return pending_[r];
}

void WorkerCommands::reidentify() {
  std::lock_guard lock(mutex_);
  reidentify_ = true;
}

void WorkerCommands::reopenPort() {
  std::lock_guard lock(mutex_);
  reopenPort_ = true;
}

void WorkerCommands::suspendLink(bool suspended) {
  std::lock_guard lock(mutex_);
  linkSuspended_ = suspended;
}

bool WorkerCommands::linkSuspended() const {
  std::lock_guard lock(mutex_);
  return linkSuspended_;
}

void WorkerCommands::selectSupply(Supply s) {
  std::lock_guard lock(mutex_);
  supply_[size_t(s)] = true;
}

void WorkerCommands::setBenchOutputs(BenchModule m, uint16_t word) {
  std::lock_guard lock(mutex_);
  benchOutputs_[size_t(m)] = word;
}

void WorkerCommands::resetBench() {
  std::lock_guard lock(mutex_);
  benchReset_ = true;
}

void WorkerCommands::post(Job job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
}

void WorkerCommands::done(Request r) {
  std::lock_guard lock(mutex_);
  pressed_[r] = false;
  pending_[r] = false;
}

bool WorkerCommands::withdrawIfExpired(Request r, uint32_t now, uint32_t* waitedMs) {
  std::lock_guard lock(mutex_);
  // This is an unsigned difference. With the 3000 ms limit, a press at tick 1000 checked at 4001
  // has waited 3001 and is withdrawn; checked at 4000 it still waits.
  if (!pending_[r] || !pressed_[r] || now - pressedAt_[r] <= kPressedCommandLimitMs) return false;
  *waitedMs = now - pressedAt_[r];
  pressed_[r] = false;
  pending_[r] = false;
  return true;
}

bool WorkerCommands::takeReidentify() {
  std::lock_guard lock(mutex_);
  return take(reidentify_);
}

bool WorkerCommands::takePortReopen() {
  std::lock_guard lock(mutex_);
  return take(reopenPort_);
}

bool WorkerCommands::takeSupply(Supply s) {
  std::lock_guard lock(mutex_);
  return take(supply_[size_t(s)]);
}

std::optional<uint16_t> WorkerCommands::takeBenchOutputs(BenchModule m) {
  std::lock_guard lock(mutex_);
  // The -1 left behind marks the word as taken. Every uint16_t stays non-negative in int32_t, so
  // the sign alone tells a waiting word from none.
  const int32_t word = benchOutputs_[size_t(m)].exchange(-1);
  if (word < 0) return std::nullopt;
  return uint16_t(word);
}

bool WorkerCommands::takeBenchReset() {
  std::lock_guard lock(mutex_);
  return take(benchReset_);
}

std::optional<WorkerCommands::Job> WorkerCommands::takeJob() {
  std::lock_guard lock(mutex_);
  if (jobs_.empty()) return std::nullopt;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}
