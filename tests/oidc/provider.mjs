// An OpenID provider on 127.0.0.1 for the sign-in tests: the `oidc-provider` package (pinned in
// package-lock.json, installed by scripts/setup-deps) with its own login form, where any login
// signs in as the person of that name (sub = the login, e-mail <login>@example.org, verified).
// One confidential client, code flow with PKCE S256.
//
//   node provider.mjs --client-id ID --client-secret-file FILE --redirect-uri URL
//
// Prints "issuer <url>" once it listens; stops on SIGTERM.
import http from 'node:http';
import { readFileSync } from 'node:fs';
import Provider from 'oidc-provider';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith('--') ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []),
);
for (const name of ['client-id', 'client-secret-file', 'redirect-uri']) {
  if (!args[name]) {
    console.error(`provider.mjs: --${name} is required`);
    process.exit(2);
  }
}

const server = http.createServer();
server.listen(0, '127.0.0.1', () => {
  const issuer = `http://127.0.0.1:${server.address().port}`;
  const provider = new Provider(issuer, {
    clients: [
      {
        client_id: args['client-id'],
        client_secret: readFileSync(args['client-secret-file'], 'utf8').trim(),
        redirect_uris: [args['redirect-uri']],
        grant_types: ['authorization_code'],
        response_types: ['code'],
        token_endpoint_auth_method: 'client_secret_basic',
      },
    ],
    pkce: { required: () => true },
    claims: { openid: ['sub'], email: ['email', 'email_verified'], profile: ['name'] },
    // The ID token carries what the backend keys the account by and shows.
    conformIdTokenClaims: false,
    async findAccount(ctx, id) {
      return {
        accountId: id,
        async claims() {
          return { sub: id, email: `${id}@example.org`, email_verified: true, name: id };
        },
      };
    },
    features: { devInteractions: { enabled: true } },
  });
  server.on('request', provider.callback());
  process.stdout.write(`issuer ${issuer}\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
