// Placeholder: the route is being written.
#include "routes/Route.h"
