#pragma once
// The client library: loaded once per process, at the first request, and
// never unloaded. Entries the layers call are typed; the others are only
// required to be present.

#include "db/client/IscTypes.h"

#include <ctime>

namespace isc {

struct Entries {
    Long (*sqlcode)(const Status*);
    Status (*interprete)(char*, const Status**);
    // Told the buffer's size; absent from older libraries (null then).
    Long (*fb_interpret)(char*, unsigned, const Status**);
    Long (*vax_integer)(const char*, Short);
    void (*decode_date)(const Quad*, std::tm*);
    void (*decode_sql_date)(const Date*, std::tm*);
    void (*decode_sql_time)(const Time*, std::tm*);
    void (*decode_timestamp)(const Quad*, std::tm*);

    Status (*attach_database)(Status*, Short, const char*, DbHandle*, Short, const char*);
    Status (*detach_database)(Status*, DbHandle*);
    Status (*database_info)(Status*, DbHandle*, Short, const char*, Short, char*);

    Status (*start_multiple)(Status*, TrHandle*, Short, void*);
    Status (*commit_transaction)(Status*, TrHandle*);
    Status (*commit_retaining)(Status*, TrHandle*);
    Status (*rollback_transaction)(Status*, TrHandle*);
    Status (*rollback_retaining)(Status*, TrHandle*);

    Status (*dsql_alloc_statement2)(Status*, DbHandle*, StmtHandle*);
    Status (*dsql_prepare)(Status*, TrHandle*, StmtHandle*, UShort, const char*, UShort, XSQLDA*);
    Status (*dsql_sql_info)(Status*, StmtHandle*, Short, const char*, Short, char*);
    Status (*dsql_describe_bind)(Status*, StmtHandle*, UShort, XSQLDA*);
    Status (*dsql_describe)(Status*, StmtHandle*, UShort, XSQLDA*);
    Status (*dsql_execute)(Status*, TrHandle*, StmtHandle*, UShort, const XSQLDA*);
    Status (*dsql_execute2)(Status*, TrHandle*, StmtHandle*, UShort, const XSQLDA*, const XSQLDA*);
    Status (*dsql_set_cursor_name)(Status*, StmtHandle*, const char*, UShort);
    Status (*dsql_fetch)(Status*, StmtHandle*, UShort, const XSQLDA*);
    Status (*dsql_free_statement)(Status*, StmtHandle*, UShort);

    int (*get_client_major_version)();
    int (*get_client_minor_version)();
};

class ClientLibrary {
public:
    // Loads and binds at the first call. Raises EIBClientError when the
    // library cannot be loaded, EOSError when a required entry is missing.
    static ClientLibrary& instance();
    static const Entries& api() { return instance().entries_; }

    // 5.0 without the retaining rollback, 6.0 with it, or what the library
    // reports; kept as tenths (63 for 6.3) so comparisons are exact.
    int versionTenths() const { return versionTenths_; }

private:
    ClientLibrary() = default;
    void load();

    Entries entries_{};
    int versionTenths_ = 0;
    bool bound_ = false;
};

} // namespace isc
