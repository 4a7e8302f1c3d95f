#pragma once
// How the factory makes a data-access object. Each data-access class (or each flavoured family)
// describes its creation in a recipe, next to the class:
//
//   struct ScriptLanguageTableCreation : DaoCreationDefaults {
//     using Interface = IScriptLanguageTable;
//     using Classes = FourFlavours<ScriptLanguageTableSqlServer, ScriptLanguageTableDb2,
//                                  ScriptLanguageTableTeradata, ScriptLanguageTableOracle>;
//     static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
//   };
//
// and the factory's pair list (DaoCreationPairs.h) names the recipe once. The class built is
// chosen by the repository type (2 SQL Server, 3 Db2, 4 Teradata, 5 Oracle, anything else);
// a type without a class is refused with "Unsupported metadata repository type". The member
// layout (DataAccessObject.h) is read from the class's constructor.
//
// Every object is made on a statement: the caller's, a new one of the factory's active
// connection, or a leased one; no creation form yields an object without one.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "dao/DataAccessObject.h"
#include "rdbms/ConnectionStatementPool.h"
#include "rdbms/IMetadataRepository.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Dao {

inline constexpr const char* kUnsupportedRepositoryTypeText = "Unsupported metadata repository type";

// No class for this repository type.
struct Refused {};

// The class built for each repository type, in the order 2, 3, 4, 5, any other.
template <typename SqlServer, typename Db2, typename Teradata, typename Oracle, typename Other>
struct ClassesByRepositoryType {};

// One class whatever the repository type, also one that is no repository type.
template <typename Class>
using EveryRepositoryType = ClassesByRepositoryType<Class, Class, Class, Class, Class>;

// One flavour per repository type; any other type is refused.
template <typename SqlServer, typename Db2, typename Teradata, typename Oracle>
using FourFlavours = ClassesByRepositoryType<SqlServer, Db2, Teradata, Oracle, Refused>;

// What the lease form does with the caller's lease record.
enum class LeaseForm {
  // Leases a pooled pair into the record (it keeps the lease, also when the type is refused)
  // and builds on the lease's statement.
  LeaseFirst,
  // Leases nothing: builds on the statement the record holds, or on a new statement of the
  // active connection when it holds none; the record stays as it was.
  UseRecordStatement,
};

// When the statement form settles its statement.
enum class StatementOrder {
  // Reads the repository type first: a refused type makes no statement.
  RepositoryTypeFirst,
  // Settles the statement first (making a new one when none is given) and releases it again
  // when the type is refused.
  StatementFirst,
};

// A family whose objects other code also makes, through a creation function of its own: its recipe
// has `Create(repository, statement)`, which builds the flavour of the repository type (see
// CreateFlavour) and refuses any other type. The factory settles the statement first, so a new
// statement it made is released again when the type is refused.
template <typename Recipe>
concept HasCreationFunction =
    requires(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> statement) {
      Recipe::Create(repository, statement);
    };

// The flavour of the repository type (2, 3, 4, 5), owned by the caller alone; any other type is
// refused with "Unsupported metadata repository type".
template <typename Base, typename SqlServer, typename Db2, typename Teradata, typename Oracle>
std::unique_ptr<Base> CreateFlavour(const Rdbms::IMetadataRepository& repository,
                                    std::shared_ptr<Rdbms::IStatement> statement) {
  switch (repository.GetRepositoryType()) {
    case 2: return std::make_unique<SqlServer>(repository, std::move(statement));
    case 3: return std::make_unique<Db2>(repository, std::move(statement));
    case 4: return std::make_unique<Teradata>(repository, std::move(statement));
    case 5: return std::make_unique<Oracle>(repository, std::move(statement));
    default: throw std::runtime_error(kUnsupportedRepositoryTypeText);
  }
}

struct DaoCreationDefaults {
  static constexpr LeaseForm leaseForm = LeaseForm::LeaseFirst;
  static constexpr StatementOrder statementOrder = StatementOrder::RepositoryTypeFirst;
};

namespace Detail {

template <typename Interface>
using DaoBuilder = std::shared_ptr<Interface> (*)(const Rdbms::IMetadataRepository&,
                                                   std::shared_ptr<Rdbms::IStatement>);

template <typename Interface, typename Class>
std::shared_ptr<Interface> Build(const Rdbms::IMetadataRepository& repository,
                                 std::shared_ptr<Rdbms::IStatement> statement) {
  if constexpr (std::is_constructible_v<Class, const Rdbms::IMetadataRepository&,
                                        std::shared_ptr<Rdbms::IStatement>>) {
    return std::make_shared<Class>(repository, std::move(statement));
  } else {
    static_assert(std::is_constructible_v<Class, CopiedSettings, std::shared_ptr<Rdbms::IStatement>>,
                  "a data-access class takes the repository settings or copies of their texts, and a statement");
    return std::make_shared<Class>(
        CopiedSettings{repository.GetTableQualifier(), repository.GetStatementTerminator()}, std::move(statement));
  }
}

template <typename Interface, typename Class>
constexpr DaoBuilder<Interface> BuilderOf() {
  if constexpr (std::is_same_v<Class, Refused>) {
    return nullptr;
  } else {
    return &Build<Interface, Class>;
  }
}

template <typename Interface, typename SqlServer, typename Db2, typename Teradata, typename Oracle, typename Other>
DaoBuilder<Interface> FindBuilder(ClassesByRepositoryType<SqlServer, Db2, Teradata, Oracle, Other>,
                                  std::int32_t repositoryType) {
  switch (repositoryType) {
    case 2: return BuilderOf<Interface, SqlServer>();
    case 3: return BuilderOf<Interface, Db2>();
    case 4: return BuilderOf<Interface, Teradata>();
    case 5: return BuilderOf<Interface, Oracle>();
    default: return BuilderOf<Interface, Other>();
  }
}

template <typename Recipe>
DaoBuilder<typename Recipe::Interface> ChooseBuilder(const Rdbms::IMetadataRepository& repository) {
  auto build = FindBuilder<typename Recipe::Interface>(typename Recipe::Classes{}, repository.GetRepositoryType());
  if (build == nullptr) throw std::runtime_error(kUnsupportedRepositoryTypeText);
  return build;
}

}  // namespace Detail

// The statement form: on the given statement, or on a new statement of the factory's active
// connection when it is empty.
template <typename Recipe, typename Factory>
std::shared_ptr<typename Recipe::Interface> CreateDao(Factory& factory,
                                                      const std::shared_ptr<Rdbms::IStatement>& statement) {
  const Rdbms::IMetadataRepository& repository = factory.GetMetadataRepository();
  if constexpr (HasCreationFunction<Recipe>) {
    std::shared_ptr<Rdbms::IStatement> settled = statement != nullptr ? statement : factory.NewActiveStatement();
    return Recipe::Create(repository, std::move(settled));
  } else if constexpr (Recipe::statementOrder == StatementOrder::StatementFirst) {
    std::shared_ptr<Rdbms::IStatement> settled = statement != nullptr ? statement : factory.NewActiveStatement();
    return Detail::ChooseBuilder<Recipe>(repository)(repository, std::move(settled));
  } else {
    auto build = Detail::ChooseBuilder<Recipe>(repository);
    return build(repository, statement != nullptr ? statement : factory.NewActiveStatement());
  }
}

// The lease form, on the caller's lease record (see LeaseForm).
template <typename Recipe, typename Factory>
std::shared_ptr<typename Recipe::Interface> CreateDao(Factory& factory, Rdbms::PooledStatementLease& lease) {
  if constexpr (Recipe::leaseForm == LeaseForm::LeaseFirst) factory.LeaseStatement(lease);
  return CreateDao<Recipe>(factory, lease.GetStatement());
}

}  // namespace Kelvarin::Dao
