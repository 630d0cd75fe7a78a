#include "catalog/replace_catalog.h"

#include "catalog/records.h"
#include "shell/program.h"

namespace vorplex {

void ReplaceCatalog(Program& program, const std::string& source) {
  program.CloseAll();
  HostFiles& host = program.files().host();
  program.traps().Attempt([&] {
    if (!host.Exists(source)) return;
    HostFiles::Handle handle = host.Open(source);
    try {
      host.Sync(handle);
    } catch (...) {
      host.Close(handle);
      throw;
    }
    host.Close(handle);
    host.Rename(source, kCatalogFile);
    host.SyncFolder();
  });
}

}  // namespace vorplex
