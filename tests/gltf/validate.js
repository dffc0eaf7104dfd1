// Runs the Khronos glTF validator on each file named on the command line (.glb, or .gltf with its
// resources beside it) and prints one line per file and one per message of severity error or warning:
//   FILE: 0 errors, 2 warnings
//   FILE: warning MESH_PRIMITIVE_UNUSED_TEXCOORD /meshes/0/primitives/0/material: ...
// Exit status 1 when a file has an error, 2 when a file cannot be read.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

async function check(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, data) =>
          err ? reject(err.toString()) : resolve(new Uint8Array(data)));
      }),
  });
  const issues = report.issues;
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings`);
  for (const message of issues.messages) {
    if (message.severity <= 1) {
      const severity = message.severity === 0 ? 'error' : 'warning';
      console.log(`${file}: ${severity} ${message.code} ${message.pointer || ''}: ${message.message}`);
    }
  }
  return issues.numErrors;
}

(async () => {
  let errors = 0;
  for (const file of process.argv.slice(2)) {
    try {
      errors += await check(file);
    } catch (problem) {
      console.log(`${file}: cannot be validated: ${problem}`);
      process.exit(2);
    }
  }
  process.exit(errors > 0 ? 1 : 0);
})();
