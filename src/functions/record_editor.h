// Menu function 4: browses the catalogue record by record and edits version and
// description.
#pragma once

namespace vorplex {

class Session;

void RecordEditor(Session& program);

}  // namespace vorplex
