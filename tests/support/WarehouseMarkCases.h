#pragma once
// Connections whose attribute lists a reader of the warehouse's mark judges, in the order it reads
// them, each with whether it is marked: the item "DataWarehouse;" read by the list's grammar,
// case-sensitively. The warehouse's pattern chooses the rows holding the mark's text in any letter
// case, so the lower- and upper-case ones are judged too. Of several marked connections the last one
// read is the warehouse's.

#include <string>
#include <vector>

namespace Kelvarin::Testing {

struct WarehouseMarkCase {
  struct Connection {
    std::string attributes;
    bool marked;
  };
  std::vector<Connection> connections;

  // The index of the warehouse's connection, -1 when none is marked.
  int Warehouse() const {
    int last = -1;
    for (int i = 0; i < static_cast<int>(connections.size()); ++i) {
      if (connections[i].marked) last = i;
    }
    return last;
  }
};

inline const std::vector<WarehouseMarkCase>& WarehouseMarkCases() {
  static const std::vector<WarehouseMarkCase> cases = {
      // Right after a counted value, and before one.
      {{{"Notes~=2;abDataWarehouse;", true}}},
      {{{"DataWarehouse;Notes~=2;ab", true}}},
      // A note's text, and letter cases the list does not know.
      {{{"DataWarehouse;", true}, {"Notes~=16;x;DataWarehouse;", false}}},
      {{{"DataWarehouse;", true}, {"datawarehouse;", false}}},
      {{{"DataWarehouse;", true}, {"DATAWAREHOUSE;", false}}},
      // The end of a longer word, and the start of one.
      {{{"Port=1025;DataWarehouse;", true}, {"Port=1;NotDataWarehouse;", false}}},
      {{{"DataWarehouse;Port=1025;", true}, {"DataWarehouseCopy;", false}}},
      {{{"NotDataWarehouse;", false}}},
      // None marked, each for its own reason.
      {{{"Notes~=16;x;DataWarehouse;", false},
        {"Notes~=1;\xF0\x9F\x98\x80" "DataWarehouse;", false},
        {"Port=1;", false},
        {"datawarehouse;", false}}},
      // Two marked: the last one read.
      {{{"DataWarehouse;", true}, {"Port=1;DataWarehouse;", true}}},
      // A length counts UTF-16 units, as the product writes it: an emoji counts 2, an "é" 1.
      {{{"Notes~=3;\xF0\x9F\x98\x80" "bDataWarehouse;", true}}},
      {{{"Notes~=2;\xC3\xA9" "bDataWarehouse;", true}}},
      {{{"DataWarehouse;", true}, {"Notes~=2;\xF0\x9F\x98\x80" "DefLoad~=15;;DataWarehouse;", false}}},
      // A key inside another key's counted value is none: the mark after it is an item.
      {{{"DataWarehouse;", true}, {"Foo~=10;Notes~=20;DataWarehouse;", true}}},
      // A length of 0 or of no digits is the key's empty value: the walk goes on after its ";".
      {{{"Notes~=0;DataWarehouse;", true}}},
      {{{"DefSch~=0;DataWarehouse;", true}}},
      {{{"Notes~=;DataWarehouse;", true}}},
      {{{"DataWarehouse;", true}, {"Notes~=0;xDataWarehouse;", false}}},
      // A length that ends inside a character damages the list: nothing after it is an item.
      {{{"DataWarehouse;", true}, {"Notes~=1;\xF0\x9F\x98\x80" "DefLoad~=15;;DataWarehouse;", false}}},
      {{{"Notes~=2;\xF0\x9F\x98\x80;DataWarehouse;", true}}},
      // So does text before a "~=" that holds a character beyond ASCII or a control character: no key.
      {{{"DataWarehouse;", true}, {"Notes~=0;\xF0\x9F\x98\x80" "DefLoad~=15;;DataWarehouse;", false}}},
      {{{"DataWarehouse;", true}, {"Foo~=1;\xF0\x9F\x98\x80" "Notes~=14;DataWarehouse;", false}}},
      {{{"DataWarehouse;", true}, {"\tFoo~=2;abDataWarehouse;", false}}},
      {{{"Foo Bar~=2;abDataWarehouse;", true}}},
      // A reading of an unknown key that ends inside a known key's item is none.
      {{{"DataWarehouse;", true}, {"Foo~=3;Notes~=14;DataWarehouse;", false}}},
      {{{"Foo~=3;abcDataWarehouse;", true}}},
  };
  return cases;
}

}  // namespace Kelvarin::Testing
