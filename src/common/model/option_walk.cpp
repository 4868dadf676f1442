// Option list walking.
#include "model/option_walk.h"

#include "model/option_lookup.h"
#include "model/rule_eval.h"

// Takes the context first and passes it through as the second argument of FindOptionByItemId,
// which does the lookup by item id alone.
ImageRef GetOptionNode(DriverContext* context, WORD itemId) { return FindOptionByItemId(itemId, context); }

int IsOptionIdDisabled(DriverContext* context, WORD itemId) {
  // Item id 0 is answered as not disabled without any lookup.
  if (itemId == 0) return 0;
  const ImageRef option = GetOptionNode(context, itemId);
  // An id with no option node also counts as not disabled; otherwise IsItemDisabled decides, with
  // 0 as its second argument.
  return option ? IsItemDisabled(option, 0, context) : 0;
}

namespace {

// Only the low byte of the raw type is compared, so higher bits never change the answer.
[[nodiscard]] bool IsListType(ImageRef option) {
  const BYTE low = static_cast<BYTE>(OptionRawType(option));
  return low == 1 || low == 2;
}

}  // namespace

ImageRef NextOptionNode(ImageRef option, ImageRef item) {
  // Walking stops (empty ref) on a missing option or item and on every type other than 1 and 2.
  if (!option || !item || !IsListType(option)) return {};
  return ItemNext(item);
}

DWORD NextOptionValue(ImageRef option, ImageRef item, ImageRef* conditions) {
  DWORD value = 0;
  if (option && item) {
    // Types 1 and 2 give the item's value id, low-byte type 0x10 gives the item's default field,
    // and any other type leaves 0.
    if (IsListType(option)) value = ItemValueId(item);
    else if (static_cast<BYTE>(OptionRawType(option)) == 0x10) value = item.U16(strvals::kDefault);
  }
  // When asked for, *conditions is always written: the condition block's items only if the value
  // is nonzero and the option has a block, else an empty ref.
  if (conditions) {
    const ImageRef block = option ? OptionCondition(option) : ImageRef{};
    *conditions = value != 0 && block ? block.Tagged(cond::kItems) : ImageRef{};
  }
  return value;
}
