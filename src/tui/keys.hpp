#pragma once
// Keyboard input: raw console bytes become named actions (parseKeys, on the
// key-reader thread through readKeys), and actions change the App (handleKey,
// on the event loop).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "tui/state/app.hpp"
#include "tui/state/channel.hpp"
#include "tui/console/console.hpp"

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

// The actions encoded in the bytes of one read, in input order. Sequences are
// never continued across reads.
std::vector<state::KeyEvent> parseKeys(std::string_view bytes);

// Reads the console in 8-byte pieces until `ctx` ends or a read fails, and
// posts each decoded action to `keyCh` without waiting (dropping it when the
// queue is full). Shares nothing with the loop but the queue and the console,
// so it may outlive the loop while it is blocked in a read.
void readKeys(std::shared_ptr<state::BoundedQueue<state::KeyEvent>> keyCh,
              std::shared_ptr<console::Console> console, base::Context ctx);

// Applies one action to the list or detail layer, then keeps the selection in
// range and asks for the open node's detail data when the view moved.
void handleKey(state::App& app, const base::Context& ctx, std::string_view name,
               KeyEffects& effects);

// With no nodes puts selected and scroll to 0; otherwise moves selected into
// the node list.
void clampSelection(state::App& app);

// True for the tabs drawn from the detail cache (history and ping).
bool tabNeedsDetail(const state::App& app);

}  // namespace tarn::tui
