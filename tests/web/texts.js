'use strict';
// The game's texts for the browser tests and benchmarks, from the one catalogue every
// test takes them from (tests/support/texts.py), read once through python3.

const { execFileSync } = require('node:child_process');
const path = require('node:path');

const read = `
import json, re, sys
sys.path.insert(0, sys.argv[1])
import texts
print(json.dumps({
    "firstDay": texts.FIRST_DAY.decode("ascii"),
    "pause": texts.PAUSE, "foodQuestion": texts.FOOD_QUESTION,
    "replayQuestion": texts.REPLAY_QUESTION, "farewell": texts.FAREWELL,
    "goodMorning": texts.GOOD_MORNING, "crawlOn": texts.CRAWL_ON,
    "enemyLines": [texts.enemy_line(enemy) for enemy in texts.ENEMIES],
    # The first line after a yes to the food: a meal, or an enemy's coming.
    "yesOutcomes": ["^(?:%s)" % "|".join(map(re.escape, texts.ATE_PREFIXES))]
        + ["|".join(re.escape(texts.enemy_line(enemy)) for enemy in texts.ENEMIES)],
}))
`;

const texts = JSON.parse(execFileSync('python3', ['-c', read,
  path.join(__dirname, '..', 'support')], { encoding: 'utf8' }));
texts.firstRows = [...texts.firstDay.split('\r\n').slice(0, -1), '? '];
texts.isYesOutcome = (row) => texts.yesOutcomes.some((pattern) => new RegExp(pattern).test(row));
module.exports = texts;
