#pragma once
// Forward-only cursors over rows of one type, and the in-memory relatives of the database row
// set (RdbmsRowSet.h). Every row set is read the same way: while not IsEnd, use Current, then
// MoveNext. Reading past the end throws std::runtime_error.

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Kelvarin::Dao {

inline constexpr const char* kMovedPastEndText = "Reached the end of data -- can't move next";
inline constexpr const char* kReadAtEndText = "At end of data";

template <typename T>
class IRowSet {
 public:
  using ValueType = T;

  virtual ~IRowSet() = default;

  virtual bool IsEnd() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  virtual T& Current() = 0;
  virtual const T& Current() const = 0;
};

// The handle through which a row set is passed around; copies share the row set.
template <typename T>
class RowSet {
 public:
  template <typename Rows>
    requires std::is_base_of_v<IRowSet<T>, Rows>
  RowSet(std::shared_ptr<Rows> rows) : rows_(std::move(rows)) {}  // implicit: a row set is its handle

  bool IsEnd() const { return rows_->IsEnd(); }
  bool IsEmpty() const { return rows_->IsEmpty(); }
  void MoveFirst() { rows_->MoveFirst(); }
  void MoveNext() { rows_->MoveNext(); }
  T& Current() { return rows_->Current(); }
  const T& Current() const { return std::as_const(*rows_).Current(); }

  const std::shared_ptr<IRowSet<T>>& Get() const { return rows_; }

 private:
  std::shared_ptr<IRowSet<T>> rows_;
};

// Stands for a query that has nothing to return.
template <typename Row>
class EmptyRowSet final : public IRowSet<Row> {
 public:
  bool IsEnd() const override { return true; }
  bool IsEmpty() const override { return true; }
  void MoveFirst() override {}
  void MoveNext() override { throw std::runtime_error("empty RowSet"); }
  Row& Current() override { throw std::runtime_error("empty RowSet"); }
  const Row& Current() const override { throw std::runtime_error("empty RowSet"); }
};

// Walks a container that it owns, from its first element.
template <typename Container, typename T = typename Container::value_type>
class ContainerRowSet final : public IRowSet<T> {
 public:
  explicit ContainerRowSet(Container container)
      : container_(std::move(container)), cursor_(container_.begin()) {}
  ContainerRowSet(const ContainerRowSet&) = delete;  // the cursor points into this object's container
  ContainerRowSet& operator=(const ContainerRowSet&) = delete;

  bool IsEnd() const override { return cursor_ == container_.end(); }
  bool IsEmpty() const override { return container_.begin() == container_.end(); }
  void MoveFirst() override {}
  void MoveNext() override {
    if (IsEnd()) throw std::runtime_error(kMovedPastEndText);
    ++cursor_;
  }
  T& Current() override {
    if (IsEnd()) throw std::runtime_error(kReadAtEndText);
    return *cursor_;
  }
  const T& Current() const override {
    if (IsEnd()) throw std::runtime_error(kReadAtEndText);
    return *cursor_;
  }

 private:
  Container container_;
  typename Container::iterator cursor_;
};

// A row set over a copy of the container, positioned on its first element.
template <typename Container>
RowSet<typename Container::value_type> MakeContainerRowSet(Container container) {
  auto rows = std::make_shared<ContainerRowSet<Container>>(std::move(container));
  rows->MoveFirst();
  return rows;
}

// A row set of the values that `accessor` (a const member function of the row, or a function
// object taking a const row) computes from each row of `source`, which must already stand on its
// first row. The result stands on its first value.
template <typename Source, typename Accessor>
auto TransformRowSet(std::shared_ptr<Source> source, Accessor accessor) {
  using Row = typename Source::ValueType;
  using T = std::decay_t<std::invoke_result_t<Accessor&, const Row&>>;

  class Transformed final : public IRowSet<T> {
   public:
    Transformed(Accessor accessor, std::shared_ptr<IRowSet<Row>> source)
        : accessor_(std::move(accessor)), source_(std::move(source)) {}

    bool IsEnd() const override { return source_->IsEnd(); }
    bool IsEmpty() const override { return source_->IsEmpty(); }
    void MoveFirst() override { CacheCurrent(); }
    void MoveNext() override {
      source_->MoveNext();
      CacheCurrent();
    }
    T& Current() override {
      if (IsEnd()) throw std::runtime_error(kReadAtEndText);
      return current_;
    }
    const T& Current() const override {
      if (IsEnd()) throw std::runtime_error(kReadAtEndText);
      return current_;
    }

   private:
    void CacheCurrent() {
      if (!source_->IsEnd()) current_ = std::invoke(accessor_, std::as_const(*source_).Current());
    }

    Accessor accessor_;
    std::shared_ptr<IRowSet<Row>> source_;
    T current_{};
  };

  auto transformed = std::make_shared<Transformed>(std::move(accessor), std::move(source));
  transformed->MoveFirst();
  return std::shared_ptr<IRowSet<T>>(std::move(transformed));
}

// A row set of the rows of `source` (which must already stand on its first row) for which `keep`
// (a function object taking a const row) holds, in their order. The result stands on the first of
// them.
template <typename Source, typename Predicate>
auto FilterRowSet(std::shared_ptr<Source> source, Predicate keep) {
  using Row = typename Source::ValueType;

  class Filtered final : public IRowSet<Row> {
   public:
    Filtered(Predicate keep, std::shared_ptr<IRowSet<Row>> source)
        : keep_(std::move(keep)), source_(std::move(source)) {}

    bool IsEnd() const override { return source_->IsEnd(); }
    bool IsEmpty() const override { return empty_; }
    void MoveFirst() override {
      SkipUnkept();
      empty_ = source_->IsEnd();
    }
    void MoveNext() override {
      source_->MoveNext();
      SkipUnkept();
    }
    Row& Current() override {
      if (IsEnd()) throw std::runtime_error(kReadAtEndText);
      return source_->Current();
    }
    const Row& Current() const override {
      if (IsEnd()) throw std::runtime_error(kReadAtEndText);
      return std::as_const(*source_).Current();
    }

   private:
    void SkipUnkept() {
      while (!source_->IsEnd() && !std::invoke(keep_, std::as_const(*source_).Current())) source_->MoveNext();
    }

    Predicate keep_;
    std::shared_ptr<IRowSet<Row>> source_;
    bool empty_ = false;
  };

  auto filtered = std::make_shared<Filtered>(std::move(keep), std::move(source));
  filtered->MoveFirst();
  return std::shared_ptr<IRowSet<Row>>(std::move(filtered));
}

}  // namespace Kelvarin::Dao
