#ifndef QUORVEL_RESULT_H
#define QUORVEL_RESULT_H
// What an operation gives its caller: the value it
// made, or the reason it was refused or failed, in words a status line, an
// exception or a batch command's message can show as they are.
//
//    quorvel::ExtractResult r = quorvel::Extract(request);
//    if (!r) { puts(r.Reason().c_str()); return; }
//    TTree *tree = r.Value().TakeTree();

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorvel {

template <class T>
class Result {
public:
   static Result Done(T value)
   {
      Result r;
      r.fValue.emplace(std::move(value));
      return r;
   }
   // An empty reason would read as success: it is given one.
   static Result Refused(std::string reason)
   {
      Result r;
      r.fReason = reason.empty() ? std::string("the operation failed") : std::move(reason);
      return r;
   }

   bool Ok() const { return fValue.has_value(); }
   explicit operator bool() const { return Ok(); }
   // Empty when the operation was done.
   const std::string &Reason() const { return fReason; }

   // The value; throws std::logic_error with the reason when there is none.
   T &Value()
   {
      Check();
      return *fValue;
   }
   const T &Value() const
   {
      Check();
      return *fValue;
   }

private:
   Result() = default;
   void Check() const
   {
      if (!fValue)
         throw std::logic_error(fReason);
   }

   std::optional<T> fValue;
   std::string fReason;
};

} // namespace quorvel

#endif
