#include "komari/snapshot.hpp"
#include "komari/client.hpp"
