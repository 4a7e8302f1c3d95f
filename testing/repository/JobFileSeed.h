#pragma once
// A fresh repository made from a job file (JobFile.h), in a folder of its own:
//   <database>.db        one SQLite file per database of the file's data sources; the repository's
//                        database holds the repository tables with the job, its tasks and their
//                        objects, the connections and the parameters
//   tdlite_system.db     the user procedures behind the procedures of types P and M
//   odbc/odbcinst.ini    the test data source's driver, and
//   odbc/odbc.ini        the data sources, for ODBCSYSINI and ODBCINI
//   job.env              the job and how its threads reach the repository, as /bin/sh assignments:
//                        JOB_NAME, JOB_KEY, JOB_THREADS, META_DSN, META_DATABASE, META_USER,
//                        META_PASSWORD, ODBCSYSINI, ODBCINI (owner-only: it holds the password)
// The files are made in a folder of another name beside it, renamed at the end: a failure leaves
// nothing behind.

#include <filesystem>

#include "testing/repository/JobFile.h"

namespace Kelvarin::Testing::Repository {

// `folder` must not exist; its parent is made when missing. `driverLibrary` is the test data
// source's ODBC driver. Returns the job's key.
int SeedJobFileRepository(const JobFile& job, const std::filesystem::path& folder,
                          const std::filesystem::path& driverLibrary);

}  // namespace Kelvarin::Testing::Repository
