// kv_job_repository: makes a fresh repository from a job file, and reports how the job's runs in
// such a repository went. The demo uses it; so may tests that run whole jobs.
//
//   kv_job_repository seed JOB_FILE FOLDER      a fresh repository in FOLDER (JobFileSeed.h)
//   kv_job_repository tasks REPOSITORY_FILE     the tasks of every recorded run; exit code 0 only
//                                               when every run completed

#include <iostream>
#include <string>

#include "testing/repository/JobFile.h"
#include "testing/repository/JobFileSeed.h"
#include "testing/repository/JobRunReport.h"

namespace Repository = Kelvarin::Testing::Repository;

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "seed" && argc == 4) {
      const Repository::JobFile job = Repository::ReadJobFile(argv[2]);
      const int key = Repository::SeedJobFileRepository(job, argv[3], TDLITE_DRIVER_PATH);
      std::cout << "Job " << job.jobName << " (key " << key << ", " << job.tasks.size() << " tasks) seeded into "
                << argv[3] << "\n";
      return 0;
    }
    if (command == "tasks" && argc == 3) {
      const Repository::JobRunReport report = Repository::ReportJobRuns(argv[2]);
      std::cout << report.text;
      return report.allCompleted ? 0 : 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "kv_job_repository: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "usage: kv_job_repository seed JOB_FILE FOLDER\n"
               "       kv_job_repository tasks REPOSITORY_FILE\n";
  return 2;
}
