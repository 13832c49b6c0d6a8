#pragma once
// The layer's messages live with the client binding, which raises two of
// them itself; this name stays for the layer's own sources.
#include "db/client/ClientMessages.h"
