/*
 * Checks the names of object types, the classes that types and database codes fall into, the
 * template codes and the names of table kinds. Much of this depends on the process-wide metadata
 * settings: a database code of 0 is answered for the repository type stored there, and the names
 * taken from the repository last until the next initialisation. The tests that use these therefore
 * initialise first and, where the type matters, initialise again in the middle. Class membership
 * is checked by sweeping a range of codes and comparing the whole set, so extra members fail as
 * well as missing ones.
 */
#include "metacom/ObjectTypes.h"

#include <gtest/gtest.h>

#include <set>

#include "metacom/MetadataSettings.h"

namespace Kelvarin {
namespace {

// Only the repository type varies between calls. Each call also drops names set by
// SetRepositoryObjectTypeName, so it has to come before them.
void InitialiseForRepositoryType(std::int32_t repositoryType) {
  InitialiseMetadataSettings(L"DSN", L"u", L"p", L"DB", L"DB.", L"u", repositoryType, DsnArchitecture::Bits64);
}

TEST(ObjectTypeNames, BuiltInRepositoryAndNumericNames) {
  InitialiseForRepositoryType(4);
  SetRepositoryObjectTypeName(7, L"Staging Area");
  // "Unused" and an empty name do not replace the built-in one: types 8 and 9 still answer "Load
  // Table" and "Aggregate" below.
  SetRepositoryObjectTypeName(8, L"Unused");
  SetRepositoryObjectTypeName(9, L"");
  // Numbers outside the name table are ignored without an error, and 40 goes on answering with its
  // own digits.
  SetRepositoryObjectTypeName(40, L"beyond the table");
  SetRepositoryObjectTypeName(-3, L"negative");
  struct Case {
    std::int32_t type;
    std::wstring name;
  } cases[] = {
      {1, L"Procedure"},   {7, L"Staging Area"}, {8, L"Load Table"}, {9, L"Aggregate"}, {32, L"CUSTOM 2"},
      {33, L""},           {69, L"69"},          {0, L"0"},          {-1, L"-1"},       {34, L"34"},
      {40, L"40"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetObjectTypeName(c.type), c.name) << c.type;

  // Type 33 has a place in the table but no built-in name, so it gives an empty text until one is
  // set, whereas 34 gives "34".
  SetRepositoryObjectTypeName(33, L"Thirty-three");
  EXPECT_EQ(GetObjectTypeName(33), L"Thirty-three");
  // A new initialisation forgets the repository's names.
  InitialiseForRepositoryType(4);
  EXPECT_EQ(GetObjectTypeName(7), L"Stage Table");
  EXPECT_EQ(GetObjectTypeName(33), L"");
}

TEST(ObjectTypeClasses, MembersOfEachClass) {
  InitialiseForRepositoryType(4);
  // Collects the codes from -1 to 70 that the predicate accepts. It passes one argument, so
  // functions that take two are wrapped in a lambda that fixes the other.
  auto members = [](auto predicate) {
    std::set<std::int32_t> types;
    for (std::int32_t t = -1; t <= 70; ++t) {
      if (predicate(t)) types.insert(t);
    }
    return types;
  };
  using Set = std::set<std::int32_t>;
  const Set warehouse = {26, 27, 28, 29, 30, 31, 32};
  // The first set is taken by value, so the merge leaves the caller's set alone; codes present in
  // both are kept once.
  auto with = [](Set a, const Set& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  EXPECT_EQ(members([](auto t) { return IsTableObjectType(0, t); }), with({2, 5, 6, 7, 8, 9, 12, 18, 21, 22}, warehouse));
  // The database code can rule out everything: with 11 or 12 even the types accepted for 0 are no
  // longer tables.
  EXPECT_EQ(members([](auto t) { return IsTableObjectType(11, t); }), Set{});
  EXPECT_EQ(members([](auto t) { return IsTableObjectType(12, t); }), Set{});
  EXPECT_EQ(members(IsIndexableObjectType), with({2, 5, 6, 7, 8, 9, 10, 20, 21, 22}, warehouse));
  // The same as the indexable types except for 10, which can be indexed but has no storage
  // options.
  EXPECT_EQ(members(HasTableStorageOptions), with({2, 5, 6, 7, 8, 9, 20, 21, 22}, warehouse));
  EXPECT_EQ(members(IsViewObjectType), (Set{12, 18}));
  EXPECT_EQ(members(IsLoadTableType), Set{8});
  EXPECT_EQ(members(IsExportObjectType), Set{13});
  // The negation collects the types without kind flags; every other code in the sweep, -1 and 70
  // included, has some.
  EXPECT_EQ(members([](auto t) { return !GetObjectTypeKindFlags(t); }), (Set{6, 9, 12}));
  EXPECT_EQ(members([](auto t) { return GetTemplateGroup(t) == 1; }),
            with({2, 5, 6, 7, 8, 9, 12, 13, 18, 20, 21, 22, 69}, warehouse));
  EXPECT_EQ(members([](auto t) { return GetTemplateGroup(t) == 2; }), Set{11});

  EXPECT_EQ(members(IsRelationalDatabaseType), (Set{2, 3, 4, 5, 6, 7, 10}));
  EXPECT_EQ(members(IsGreenplumOrParAccel), (Set{7, 10}));
  // Code 0 is left out because its answer comes from the repository type, so it would not say
  // anything about a database code of its own.
  EXPECT_EQ(members([](auto d) { return d != 0 && IsSqlServerDb2OrOracle(d); }), (Set{2, 3, 5}));
  EXPECT_EQ(members([](auto d) { return d != 0 && IsOracleNetezzaGreenplumOrParAccel(d); }), (Set{5, 6, 7, 10}));
  EXPECT_EQ(members(IsValidDataTypeCode), (Set{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(members([](auto d) { return UsesStorageClause(5, d); }), (Set{2, 3, 5, 8}));
  // The first argument changes the answer: 8 is accepted with both 5 and 6, but 2, 3 and 5 only
  // with 5.
  EXPECT_EQ(members([](auto d) { return UsesStorageClause(6, d); }), Set{8});
}

TEST(ObjectTypeClasses, ZeroStandsForTheRepositoryType) {
  InitialiseForRepositoryType(4);
  EXPECT_TRUE(IsTableObjectType(0, 5));
  EXPECT_FALSE(IsSqlServerDb2OrOracle(0));
  EXPECT_FALSE(IsOracleNetezzaGreenplumOrParAccel(0));
  // The same calls with 0 now change their answer, because 5 belongs to both classes and 4 to
  // neither.
  InitialiseForRepositoryType(5);
  EXPECT_TRUE(IsSqlServerDb2OrOracle(0));
  EXPECT_TRUE(IsOracleNetezzaGreenplumOrParAccel(0));
}

TEST(TemplateCodes, GroupsAcceptTheirCodes) {
  // A code is valid only within its group, and a refused pair comes back as code '0' in group 0,
  // not as an error. '6' is kept in group 2 but refused in group 1, and '5' the other way round.
  struct Case {
    char16_t code;
    std::uint16_t group;
    char16_t expectedCode;
    std::uint16_t expectedGroup;
  } cases[] = {
      {u'6', 1, u'0', 0}, {u'6', 2, u'6', 2}, {u'0', 1, u'0', 0}, {u'0', 0, u'0', 0}, {u'1', 1, u'1', 1},
      {u'5', 1, u'5', 1}, {u'9', 1, u'9', 1}, {u'3', 2, u'3', 2}, {u'5', 2, u'0', 0}, {u'1', 0, u'0', 0},
      {u'a', 1, u'0', 0}, {u'3', 3, u'0', 0},
  };
  for (const auto& c : cases) {
    auto [code, group] = ClassifyTemplateCode(c.code, c.group);
    EXPECT_EQ(code, c.expectedCode) << static_cast<char>(c.code) << " in group " << c.group;
    EXPECT_EQ(group, c.expectedGroup) << static_cast<char>(c.code) << " in group " << c.group;
  }
}

TEST(TableKindNames, ByTypeIndicatorAndDatabase) {
  InitialiseForRepositoryType(4);
  // The indicator is matched regardless of case, so "t" and "T" both mean time. The database can
  // change the result: type 6 with "M" is "Model Table" for 4 and "Mapping Table" for 2. An
  // unknown indicator falls back by type, as "q" on type 5 gives "Rollup", and type 11 simply
  // returns its indicator in upper case.
  struct Case {
    std::int32_t type;
    std::wstring indicator;
    std::int32_t database;
    std::wstring name;
  } cases[] = {
      {6, L"t", 2, L"Time Dimension"},     {6, L"t", 4, L"Time"},              {6, L"T", 0, L"Time"},
      {69, L"", 0, L"Source Mapping"},     {11, L"x", 0, L"X"},                {11, L"", 0, L""},
      {5, L"D", 2, L"Detail"},             {5, L"q", 2, L"Rollup"},            {5, L"", 2, L"Fact"},
      {2, L"", 2, L"KPI"},                 {2, L"E", 2, L"Exchange Partition"}, {5, L"W", 2, L"Work Table"},
      {18, L"D", 2, L"Dimension View"},    {12, L"D", 2, L"Dimension"},        {6, L"V", 2, L"Dimension View"},
      {18, L"V", 2, L"View"},              {6, L"M", 4, L"Model Table"},       {6, L"M", 2, L"Mapping Table"},
      {12, L"M", 4, L"Model View"},        {18, L"M", 2, L"Mapping View"},     {6, L"W", 2, L"Work Table"},
      {12, L"W", 2, L"Work View"},         {6, L"", 4, L"Model Table"},        {6, L"", 2, L"Dimension"},
      {12, L"Z", 2, L"View"},              {6, L"U", 2, L"User Defined View"}, {6, L"H", 2, L"History Table"},
      {6, L"Changing", 2, L"Changing Dimension"},
      {7, L"", 2, L"Stage"},               {7, L"S", 2, L"Stage"},             {7, L"p", 2, L"Permanent Stage"},
      {8, L"X", 2, L"Load Table"},         {9, L"J", 2, L"Join Table"},        {9, L"A", 2, L"Aggregate"},
      {13, L"I", 2, L"Integration Services export"},                          {13, L"", 2, L"Export"},
      {20, L"", 2, L"Join Index"},         {21, L"C", 2, L"Copy"},             {22, L"", 2, L"Definition"},
      {26, L"H", 2, L"History"},           {26, L"", 2, L"Data Store"},        {27, L"N", 2, L"Normalized"},
      {27, L"", 2, L"EDW 3NF"},            {28, L"D", 2, L"Detail"},           {30, L"", 2, L"Link"},
  };
  for (const auto& c : cases) {
    // The message leaves out the database, so rows that differ only there are told apart by the
    // expected name.
    EXPECT_EQ(GetTableKindName(c.type, c.indicator, c.database), c.name) << c.type << " " << c.indicator;
  }
}

}  // namespace
}  // namespace Kelvarin
