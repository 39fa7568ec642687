'use strict';
// The page tests every browser runs (page_tests.js), in Chromium.
require('./page_tests.js').pageTests('chromium');
