#pragma once
// Turns a failed call's status vector into the database error the layers raise.

#include "db/client/IscTypes.h"

#include "rtl/Exceptions.h"

#include <QString>

namespace isc {

QString statusText(const Status* status);
Long firstErrorCode(const Status* status);
bool holdsCode(const Status* status, Long code);
// A broken link, as this client reports it (a cut link, a refused connect,
// a lost connection).
bool isLostConnection(const Status* status);

// EIBInterBaseRoleError for SQLCODE -551, otherwise EIBInterBaseError.
[[noreturn]] void raiseDatabaseError(const Status* status);
// Always EIBInterBaseError: the lost-connection path never raises the role
// error. Built before the forced close, raised after it.
rtl::EIBInterBaseError interBaseError(const Status* status);

} // namespace isc
