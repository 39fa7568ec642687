'use strict';
// The page tests every browser runs (page_tests.js), in Firefox ESR.
require('./page_tests.js').pageTests('firefox');
