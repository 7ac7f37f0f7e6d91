#include "tui/app.hpp"
