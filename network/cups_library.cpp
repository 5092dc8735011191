#include "network/cups_library.h"

#include "network/library_loader.h"
#include "port/open_failure.h"

namespace qv {

namespace {

bool resolve_every_function(const LibrarySymbols& symbols, CupsLibrary& cups)
{
#define QV_RESOLVE(name) symbols.resolve(cups.name, #name)
    return QV_RESOLVE(cupsServer) && QV_RESOLVE(cupsUser) && QV_RESOLVE(cupsEncryption) &&
           QV_RESOLVE(cupsSetPasswordCB2) && QV_RESOLVE(cupsLastError) && QV_RESOLVE(cupsLastErrorString) &&
           QV_RESOLVE(cupsGetNamedDest) && QV_RESOLVE(cupsGetOption) && QV_RESOLVE(cupsFreeDests) &&
           QV_RESOLVE(cupsDoRequest) && QV_RESOLVE(cupsDoIORequest) && QV_RESOLVE(httpAddrGetList) &&
           QV_RESOLVE(httpAddrFreeList) && QV_RESOLVE(httpConnect2) && QV_RESOLVE(httpReconnect2) && QV_RESOLVE(httpClose) &&
           QV_RESOLVE(httpSetTimeout) && QV_RESOLVE(httpGetFd) &&
           QV_RESOLVE(httpIsEncrypted) && QV_RESOLVE(httpCopyCredentials) &&
           QV_RESOLVE(httpLoadCredentials) && QV_RESOLVE(httpCredentialsGetTrust) &&
           QV_RESOLVE(httpFreeCredentials) && QV_RESOLVE(httpAssembleURIf) && QV_RESOLVE(ippPort) &&
           QV_RESOLVE(ippNewRequest) && QV_RESOLVE(ippAddString) && QV_RESOLVE(ippAddStrings) &&
           QV_RESOLVE(ippDelete) && QV_RESOLVE(ippFindAttribute) && QV_RESOLVE(ippFirstAttribute) &&
           QV_RESOLVE(ippNextAttribute) && QV_RESOLVE(ippGetName) && QV_RESOLVE(ippGetGroupTag) &&
           QV_RESOLVE(ippGetValueTag) && QV_RESOLVE(ippGetCount) && QV_RESOLVE(ippGetString) &&
           QV_RESOLVE(ippGetInteger) && QV_RESOLVE(ippGetBoolean);
#undef QV_RESOLVE
}

}  // namespace

std::optional<CupsLibrary> load_cups_library(const char* soname)
{
    return load_library<CupsLibrary>(soname, resolve_every_function);
}

const CupsLibrary& cups_library()
{
    static const std::optional<CupsLibrary> loaded = load_cups_library(kCupsSoname);
    if (!loaded)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::NoCupsLibrary);
    return *loaded;
}

}  // namespace qv
