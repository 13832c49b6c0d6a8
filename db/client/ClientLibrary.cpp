/*
 * Loads the client library with dlopen, checks that it has the entries expected of its version,
 * and fills the table of function pointers that api() hands out. instance() runs load() under a
 * lock until one run succeeds. load() checks the required names first, then binds the typed
 * entries, then settles the version, which decides what else must be present. A missing required
 * entry ends in raiseMissingEntry, which turns the loader's text into an exception. Version-6
 * entries that an older library lacks are replaced by functions that raise when called.
 */
#include "db/client/ClientLibrary.h"

#include "db/client/ClientMessages.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

#include <dlfcn.h>
#include <mutex>

namespace isc {

namespace {

// Required from every client library. Most of them this program never calls;
// a library without any of them is not one the layers can trust.
const char* const kRequired[] = {
    "isc_sqlcode", "isc_sql_interprete", "isc_interprete", "isc_vax_integer",
    "BLOB_get", "BLOB_put", "isc_blob_info", "isc_open_blob2", "isc_close_blob", "isc_get_segment",
    "isc_put_segment", "isc_create_blob2", "isc_cancel_blob", "isc_blob_default_desc", "isc_blob_gen_bpb",
    "isc_blob_lookup_desc", "isc_blob_set_desc",
    "isc_array_gen_sdl", "isc_array_get_slice", "isc_array_lookup_bounds", "isc_array_lookup_desc",
    "isc_array_set_desc", "isc_array_put_slice",
    "isc_decode_date", "isc_encode_date",
    "isc_dsql_free_statement", "isc_dsql_execute2", "isc_dsql_execute", "isc_dsql_set_cursor_name",
    "isc_dsql_fetch", "isc_dsql_sql_info", "isc_dsql_alloc_statement2", "isc_dsql_prepare",
    "isc_dsql_describe_bind", "isc_dsql_describe", "isc_dsql_execute_immediate",
    "isc_drop_database", "isc_detach_database", "isc_attach_database", "isc_database_info",
    "isc_start_multiple", "isc_commit_transaction", "isc_commit_retaining", "isc_rollback_transaction",
    "isc_prepare_transaction", "isc_prepare_transaction2",
    "isc_cancel_events", "isc_que_events", "isc_event_counts", "isc_event_block",
    "isc_free",
    "isc_add_user", "isc_delete_user", "isc_modify_user",
};

// Required once the retaining rollback is there.
const char* const kVersion6[] = {
    "isc_service_attach", "isc_service_detach", "isc_service_query", "isc_service_start",
    "isc_decode_sql_date", "isc_decode_sql_time", "isc_decode_timestamp",
    "isc_encode_sql_date", "isc_encode_sql_time", "isc_encode_timestamp",
};

// Required when the library reports version 7.0 or later.
const char* const kVersion70[] = {
    "isc_array_gen_sdl2", "isc_array_get_slice2", "isc_array_lookup_bounds2", "isc_array_lookup_desc2",
    "isc_array_set_desc2", "isc_array_put_slice2", "isc_blob_default_desc2", "isc_blob_gen_bpb2",
    "isc_blob_lookup_desc2", "isc_blob_set_desc2",
};

// Required from 7.1 on, in addition to the 7.0 names.
const char* const kVersion71[] = {"isc_release_savepoint", "isc_rollback_savepoint", "isc_start_savepoint"};

// The loader reports no number for a missing entry; this is the code the
// error box shows for it.
constexpr std::uint32_t kMissingEntryCode = 127;

// Must follow the failed lookup directly: dlerror() hands its text out once and then forgets it,
// and another loader call could replace it.
[[noreturn]] void raiseMissingEntry(const char* name)
{
    const char* why = dlerror();
    QString description = why ? rtl::fromNarrow(QByteArray(why)) : QString();
    // The loader's text names the entry; the message must not.
    const QString suffix = QStringLiteral(": ") + QLatin1String(name);
    // "libfbclient.so.2: undefined symbol: isc_free" becomes "libfbclient.so.2: undefined symbol".
    if (description.endsWith(suffix))
        description.chop(suffix.size());
    // Covers loaders that put the name elsewhere in the text.
    description.replace(QLatin1String(name), QStringLiteral("entry"));
    rtl::raiseLastOSError(kMissingEntryCode, description);
}

void* bindRequired(void* lib, const char* name)
{
    // Clears any older error, so that the text raised below belongs to this lookup.
    dlerror();
    void* p = dlsym(lib, name);
    if (!p)
        raiseMissingEntry(name);
    return p;
}

// Returns null for a missing entry and leaves the decision to the caller.
void* bindOptional(void* lib, const char* name)
{
    dlerror();
    return dlsym(lib, name);
}

// T is deduced from the slot, and the cast checks nothing: the slot's declaration in Entries must
// match the real signature, or calls through it go wrong.
template <typename T>
void bind(void* lib, T& slot, const char* name)
{
    slot = reinterpret_cast<T>(bindRequired(lib, name));
}

// Stand-ins for the version-6 entries of an older library.
[[noreturn]] void raiseVersion6(const char* entry)
{
    db::raiseClientError(db::Msg::IB60Feature, QLatin1String(entry));
}
// These share the signatures of the real entries, so callers use the table without asking for the
// version first. The error comes at the call, not at loading, and an older library stays usable
// for everything else.
Status substituteRollbackRetaining(Status*, TrHandle*) { raiseVersion6("isc_rollback_retaining"); }
void substituteDecodeSqlDate(const Date*, std::tm*) { raiseVersion6("isc_decode_sql_date"); }
void substituteDecodeSqlTime(const Time*, std::tm*) { raiseVersion6("isc_decode_sql_time"); }
void substituteDecodeTimestamp(const Quad*, std::tm*) { raiseVersion6("isc_decode_timestamp"); }

// The name looked up through the loader's usual search.
#ifdef _WIN32
const char kLibraryName[] = "gds32.dll";
#else
const char kLibraryName[] = "libfbclient.so.2";
#endif

} // namespace

// The lock is taken on every call, not just the first, because bound_ is read under it. A thread
// that arrives during loading waits and then finds the finished table. When load() raises, the
// guard frees the lock and bound_ stays false.
ClientLibrary& ClientLibrary::instance()
{
    // A load that failed is tried again, and fails again, at the next request.
    static ClientLibrary library;
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (!library.bound_)
        library.load();
    return library;
}

void ClientLibrary::load()
{
    // Never closed: loaded means loaded for the rest of the run, even when
    // binding fails.
    void* lib = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        db::raiseClientError(db::Msg::LibraryNotFound);

    // Looks up every name before anything is bound. The plain binds that follow use names from
    // this list, so an incomplete library fails here.
    for (const char* name : kRequired)
        bindRequired(lib, name);
    Entries& e = entries_;
    bind(lib, e.sqlcode, "isc_sqlcode");
    bind(lib, e.interprete, "isc_interprete");
    // May stay null: callers must test it before use and otherwise fall back on interprete.
    e.fb_interpret = reinterpret_cast<decltype(e.fb_interpret)>(bindOptional(lib, "fb_interpret"));
    bind(lib, e.vax_integer, "isc_vax_integer");
    bind(lib, e.decode_date, "isc_decode_date");
    bind(lib, e.attach_database, "isc_attach_database");
    bind(lib, e.detach_database, "isc_detach_database");
    bind(lib, e.database_info, "isc_database_info");
    bind(lib, e.start_multiple, "isc_start_multiple");
    bind(lib, e.commit_transaction, "isc_commit_transaction");
    bind(lib, e.commit_retaining, "isc_commit_retaining");
    bind(lib, e.rollback_transaction, "isc_rollback_transaction");
    bind(lib, e.dsql_alloc_statement2, "isc_dsql_alloc_statement2");
    bind(lib, e.dsql_prepare, "isc_dsql_prepare");
    bind(lib, e.dsql_sql_info, "isc_dsql_sql_info");
    bind(lib, e.dsql_describe_bind, "isc_dsql_describe_bind");
    bind(lib, e.dsql_describe, "isc_dsql_describe");
    bind(lib, e.dsql_execute, "isc_dsql_execute");
    bind(lib, e.dsql_execute2, "isc_dsql_execute2");
    bind(lib, e.dsql_set_cursor_name, "isc_dsql_set_cursor_name");
    bind(lib, e.dsql_fetch, "isc_dsql_fetch");
    bind(lib, e.dsql_free_statement, "isc_dsql_free_statement");

    // The presence of this one entry tells version 6 from version 5. A library that has it must
    // have the whole kVersion6 list too; one that lacks it gets the raising substitutes.
    if (void* rr = bindOptional(lib, "isc_rollback_retaining")) {
        e.rollback_retaining = reinterpret_cast<decltype(e.rollback_retaining)>(rr);
        versionTenths_ = 60;
        for (const char* name : kVersion6)
            bindRequired(lib, name);
        bind(lib, e.decode_sql_date, "isc_decode_sql_date");
        bind(lib, e.decode_sql_time, "isc_decode_sql_time");
        bind(lib, e.decode_timestamp, "isc_decode_timestamp");
    } else {
        versionTenths_ = 50;
        e.rollback_retaining = substituteRollbackRetaining;
        e.decode_sql_date = substituteDecodeSqlDate;
        e.decode_sql_time = substituteDecodeSqlTime;
        e.decode_timestamp = substituteDecodeTimestamp;
    }

    // This entry is only probed; its two companions give the numbers, and they replace the guess
    // made above: major 6 and minor 3 give 63. Without it both version pointers stay null.
    if (bindOptional(lib, "isc_get_client_version")) {
        bind(lib, e.get_client_major_version, "isc_get_client_major_version");
        bind(lib, e.get_client_minor_version, "isc_get_client_minor_version");
        versionTenths_ = e.get_client_major_version() * 10 + e.get_client_minor_version();
    }
    // Reached only through a reported version, since the guesses above are 50 and 60.
    if (versionTenths_ >= 70)
        for (const char* name : kVersion70)
            bindRequired(lib, name);
    if (versionTenths_ >= 71)
        for (const char* name : kVersion71)
            bindRequired(lib, name);
    // Set last, so that an exception from any step above leaves the library unbound and the next
    // instance() runs load() from the start. Opening the same library again then merely raises its
    // reference count.
    bound_ = true;
}

} // namespace isc
