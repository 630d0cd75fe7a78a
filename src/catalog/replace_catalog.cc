/*
 * Swaps a finished copy in for the catalogue through the traps, and removes copies with every
 * error swallowed.
 */
#include "catalog/replace_catalog.h"

#include "catalog/records.h"
#include "shell/file_table.h"

namespace vorplex {

void ReplaceCatalog(FileTable& files, const std::string& source) {
  files.CloseAll();
  HostFiles& host = files.host();
  files.traps().Attempt([&] {
    if (!host.Exists(source)) return;
    HostFiles::Handle handle = host.Open(source);
    try {
      // Synced before the rename, so that the catalogue's name never leads to bytes that are not
      // yet durable.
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

void DropFile(FileTable& files, const std::string& name) noexcept {
  HostFiles& host = files.host();
  try {
    if (host.Exists(name)) host.Remove(name);
  } catch (...) {
    // A copy that cannot be removed is emptied by the next one.
  }
}

}  // namespace vorplex
