/*
 * Composes the refusal text and throws it; Quoted adds quotes, leaving the name itself unchanged.
 */
#include "archiver/damaged_archive.h"

#include "archiver/archiver_exceptions.h"

void RaiseDamagedArchive(const std::string& detail) { throw EArchiver("Damaged archive: " + detail); }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }
