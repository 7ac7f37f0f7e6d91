// Placeholder until the client lands.
#include "komari/client.hpp"

namespace tarn::komari {

struct Client::Impl {};
Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

base::Result<Client> NewClientWithOptions(const std::string&, const std::string&, base::Duration) {
  return base::fail("not implemented");
}

}  // namespace tarn::komari
