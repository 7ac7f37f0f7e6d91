#pragma once
// Keyboard input: raw console bytes become keys (readKeys, on the key-reader
// thread), keys become actions (keyAction), and actions change the App
// (handleKey, on the event loop).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "tui/console/console.hpp"
#include "tui/console/key_decoder.hpp"
#include "tui/state/action.hpp"
#include "tui/state/app.hpp"
#include "tui/state/channel.hpp"

namespace tarn::tui {

// What a key action may ask of the event loop besides changing the App.
class KeyEffects {
 public:
  virtual ~KeyEffects() = default;
  // Starts a detail fetch for the node and the current window when needed.
  virtual void fetchDetail(const base::Context& ctx, const std::string& uuid, bool force) = 0;
  // Asks for a snapshot refresh without waiting.
  virtual void requestRefresh() = 0;
  // Suspends the program (the job-control key).
  virtual void suspend() = 0;
};

// The action `key` is bound to in `layer` (see key_bindings.hpp);
// Action::none for a key bound to nothing there.
state::Action keyAction(const console::Key& key, state::Layer layer);

// The action `key` is bound to in the first layer of kLayers that binds it:
// what the key is for, when the layer does not matter.
state::Action keyAction(const console::Key& key);

// The decoder of the console's input, shared by the key reader (which feeds
// it) and the event loop (which ends a wait that has gone on too long).
class KeyStream {
 public:
  // `wake` is notified when bytes start waiting, so that the loop can time
  // the wait.
  explicit KeyStream(std::shared_ptr<state::Notifier> wake) : wake_(std::move(wake)) {}
  // The complete keys of one read, after whatever waited from earlier reads.
  std::vector<console::Key> feed(std::string_view bytes);
  // 0 while nothing waits; otherwise a number that is new for each wait.
  std::uint64_t waiting() const;
  // Ends wait `which` if it still goes on: the waiting bytes are decoded as
  // if no more input followed (a lone ESC becomes Esc).
  std::vector<console::Key> expire(std::uint64_t which);

 private:
  mutable std::mutex mu_;
  console::KeyDecoder decoder_;
  std::uint64_t wait_ = 0;
  std::uint64_t waits_ = 0;  // waits started so far
  std::shared_ptr<state::Notifier> wake_;
};

// Reads the console in 8-byte pieces until `ctx` ends or a read fails,
// decodes them through `stream` and posts each key to `keyCh` without
// waiting (dropping it when the queue is full). Shares nothing with the loop
// but the queue, the stream and the console, so it may outlive the loop
// while it is blocked in a read.
void readKeys(std::shared_ptr<state::BoundedQueue<console::Key>> keyCh,
              std::shared_ptr<KeyStream> stream, std::shared_ptr<console::Console> console,
              base::Context ctx);

// Applies the key's action (keyAction) through handleAction.
void handleKey(state::App& app, const base::Context& ctx, const console::Key& key,
               KeyEffects& effects);

// Applies one action to the list or detail layer, then keeps the selection in
// range and asks for the open node's detail data when the view moved.
void handleAction(state::App& app, const base::Context& ctx, state::Action action,
                  KeyEffects& effects);

// True when the current detail tab shows the data fetched for the open
// server (see kDetailTabs).
bool tabNeedsDetail(const state::App& app);

}  // namespace tarn::tui
