// The JavaScript half of WebDecimalConversion.cpp, linked with --js-library.
mergeInto(LibraryManager.library, {
  // The double nearest to a decimal number of the form the game's scan accepts (a sign,
  // digits with at most one point, an exponent), ties to even, as Number() gives it: an
  // infinity or a zero of the number's sign out of range.
  roachlife_web_decimal: function (text, size) {
    return Number(UTF8ToString(text, size));
  },
});
